#pragma once

#include "base/parsed.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One move of an install: the unpacked file at `staged` takes the place of
// `target`. Both paths are relative to the installation, "/"-separated.
struct JournalMove {
    QString staged;
    QString target;

    bool operator==(const JournalMove& other) const {
        return staged == other.staged && target == other.target;
    }
};

// What an install does once everything is unpacked: the directories it
// creates, in order, then its moves, in order.
struct InstallJournal {
    QStringList directories;
    QVector<JournalMove> moves;
};

// The journal as it is stored: a header line, then one line per directory
// ("dir PATH") and per move ("move STAGED TARGET"), paths percent-encoded,
// and a closing "end" line. Pure.
QByteArray encode_journal(const InstallJournal& journal);

// Reads a stored journal. Refused when a line is malformed, the closing line
// is missing, or a path is absolute, empty or climbs out with "..", or a
// staged file lies outside `work_folder`. Pure.
Parsed<InstallJournal> parse_journal(const QByteArray& bytes, const QString& work_folder);
