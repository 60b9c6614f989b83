#pragma once

// What the link and the job report for the operator, as typed events: the
// window picks the text and shows it on the GUI thread. Reporting never waits.

#include <QObject>

enum class LinkNotice {
    packet_value_out_of_range,   // a packet value outside 0-255; the port was closed
    table_position_out_of_range, // a sliding-table position outside 0-1200; nothing sent
    table_position_invalid,      // a sliding-table position that is no number; the port was closed
};

class LinkNotices : public QObject {
    Q_OBJECT
signals:
    // Emitted on the reporting thread; connect queued to show it.
    void notice(int kind); // a LinkNotice
};

// The process's one source of link notices.
LinkNotices& link_notices();

// Reports a notice from any thread; returns at once.
void report_link_notice(LinkNotice kind);
