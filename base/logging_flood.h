#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// One log record before it is rendered.
struct LogEntry {
    QDateTime when;
    quintptr thread_id = 0;
    const char* source_file = nullptr; // base name
    int line = 0;
    QString level;
    QString message;
};

// Summarises floods of records by their kind: the source file, line and level
// and the message with its numbers taken out. The first record of a kind is
// passed on; more of the kind within its period are counted, with the range
// of each number that varied, and one summary record per period follows. A
// kind quiet for a whole period is forgotten, so its next record is passed on
// again. Pure: the caller gives the time, and writes what comes back.
class FloodSummariser {
public:
    static constexpr qint64 first_period_ms = 5000;
    static constexpr qint64 longest_period_ms = 60000;
    // Kinds followed at once; records of further kinds are only counted.
    static constexpr int max_kinds = 64;

    // Takes a record seen at now_ms (a monotonic clock in ms); returns the
    // records to write now, in order: summaries that fell due (dated as the
    // record, so the file's times never go back), then the record itself
    // unless it was counted.
    std::vector<LogEntry> take(const LogEntry& record, qint64 now_ms);
    // The summaries still pending, in the order their kinds first appeared,
    // dated now; forgets every kind (the log closes).
    std::vector<LogEntry> flush(const QDateTime& now);

private:
    struct Range {
        QString low, high;
    };
    struct Kind {
        QStringList literals; // the text around the numbers, one more than the numbers
        std::vector<Range> ranges;
        qint64 order = 0;           // when the kind first appeared, for flush()
        qint64 period_start_ms = 0; // the record written or the last summary
        qint64 period_ms = first_period_ms;
        qint64 count = 0; // records counted in this period
        qint64 last_seen_ms = 0;
        LogEntry last; // the last record counted (or written)
    };
    struct Overflow {
        qint64 count = 0;
        qint64 since_ms = 0;
        qint64 last_seen_ms = 0;
        LogEntry last;
    };

    void sweep(qint64 now_ms, const QDateTime& now, std::vector<LogEntry>& out);
    static LogEntry summary(const Kind& kind, const QDateTime& when);
    LogEntry overflow_summary(const QDateTime& when) const;

    QHash<QString, Kind> kinds;
    Overflow overflow;
    qint64 next_due_ms = 0;
    qint64 next_order = 0;
};
