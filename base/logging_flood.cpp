#include "base/logging_flood.h"

#include <algorithm>
#include <utility>

namespace {

bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A message split at its runs of digits.
struct Shape {
    QString key; // the literals with a mark where each number stood
    QStringList literals;
    QStringList numbers;
};

Shape shape_of(const QString& message) {
    Shape shape;
    QString literal;
    int i = 0;
    while (i < message.size()) {
        if (!is_ascii_digit(message[i])) {
            literal += message[i++];
            continue;
        }
        const int start = i;
        while (i < message.size() && is_ascii_digit(message[i]))
            ++i;
        shape.numbers << message.mid(start, i - start);
        shape.key += literal;
        shape.key += QChar(0xFFFF); // a noncharacter: never part of a message's own text
        shape.literals << literal;
        literal.clear();
    }
    shape.key += literal;
    shape.literals << literal;
    return shape;
}

// Compares digit runs by value, however long they are.
bool number_less(const QString& a, const QString& b) {
    const auto significant = [](const QString& digits) {
        int zeros = 0;
        while (zeros < digits.size() - 1 && digits[zeros] == QLatin1Char('0'))
            ++zeros;
        return digits.midRef(zeros);
    };
    const QStringRef x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

QString span_text(qint64 ms) {
    if (ms < 1000)
        return QStringLiteral("under 1 s");
    return QStringLiteral("%1 s").arg((ms + 500) / 1000);
}

} // namespace

std::vector<LogEntry> FloodSummariser::take(const LogEntry& record, qint64 now_ms) {
    std::vector<LogEntry> out;
    if (now_ms >= next_due_ms)
        sweep(now_ms, record.when, out);
    const Shape shape = shape_of(record.message);
    const QString key = QStringLiteral("%1:%2:%3:")
                            .arg(QString::fromUtf8(record.source_file))
                            .arg(record.line)
                            .arg(record.level) +
                        shape.key;
    const auto found = kinds.find(key);
    if (found != kinds.end()) {
        Kind& kind = *found;
        if (kind.count == 0) {
            for (int i = 0; i < shape.numbers.size(); ++i)
                kind.ranges[i] = {shape.numbers[i], shape.numbers[i]};
        } else {
            for (int i = 0; i < shape.numbers.size(); ++i) {
                Range& range = kind.ranges[i];
                if (number_less(shape.numbers[i], range.low))
                    range.low = shape.numbers[i];
                if (number_less(range.high, shape.numbers[i]))
                    range.high = shape.numbers[i];
            }
        }
        ++kind.count;
        kind.last_seen_ms = now_ms;
        kind.last = record;
        return out;
    }
    if (kinds.size() >= max_kinds) {
        if (overflow.count == 0) {
            overflow.since_ms = now_ms;
            next_due_ms = std::min(next_due_ms, now_ms + first_period_ms);
        }
        ++overflow.count;
        overflow.last_seen_ms = now_ms;
        overflow.last = record;
        return out;
    }
    Kind kind;
    kind.literals = shape.literals;
    kind.ranges.resize(shape.numbers.size());
    kind.order = next_order++;
    kind.period_start_ms = now_ms;
    kind.last_seen_ms = now_ms;
    kind.last = record;
    next_due_ms = std::min(next_due_ms, now_ms + kind.period_ms);
    kinds.insert(key, kind);
    out.push_back(record);
    return out;
}

void FloodSummariser::sweep(qint64 now_ms, const QDateTime& now, std::vector<LogEntry>& out) {
    qint64 due = now_ms + longest_period_ms;
    std::vector<std::pair<qint64, LogEntry>> summaries; // by the order the kinds appeared
    for (auto it = kinds.begin(); it != kinds.end();) {
        Kind& kind = *it;
        if (now_ms < kind.period_start_ms + kind.period_ms) {
            due = std::min(due, kind.period_start_ms + kind.period_ms);
            ++it;
            continue;
        }
        const bool quiet = kind.count == 0 || now_ms - kind.last_seen_ms >= kind.period_ms;
        if (kind.count > 0)
            summaries.emplace_back(kind.order, summary(kind, now));
        if (quiet) {
            it = kinds.erase(it);
            continue;
        }
        // The flood goes on: the next summary covers a longer period.
        kind.count = 0;
        kind.period_start_ms = now_ms;
        kind.period_ms = std::min(kind.period_ms * 2, longest_period_ms);
        due = std::min(due, now_ms + kind.period_ms);
        ++it;
    }
    std::sort(summaries.begin(), summaries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : summaries)
        out.push_back(std::move(entry.second));
    if (overflow.count > 0) {
        if (now_ms >= overflow.since_ms + first_period_ms) {
            out.push_back(overflow_summary(now));
            overflow = Overflow();
        } else {
            due = std::min(due, overflow.since_ms + first_period_ms);
        }
    }
    next_due_ms = due;
}

LogEntry FloodSummariser::summary(const Kind& kind, const QDateTime& when) {
    QString text = kind.literals.first();
    for (size_t i = 0; i < kind.ranges.size(); ++i) {
        const Range& range = kind.ranges[i];
        text += range.low == range.high ? range.low : range.low + QChar(0x2013) + range.high;
        text += kind.literals[static_cast<int>(i) + 1];
    }
    LogEntry entry = kind.last;
    entry.when = when;
    entry.message = QStringLiteral("repeated %1 times in %2: %3")
                        .arg(kind.count)
                        .arg(span_text(kind.last_seen_ms - kind.period_start_ms), text);
    return entry;
}

LogEntry FloodSummariser::overflow_summary(const QDateTime& when) const {
    LogEntry entry = overflow.last;
    entry.when = when;
    entry.message =
        QStringLiteral("%1 records of further kinds not written in %2 (more than %3 kinds at once)")
            .arg(overflow.count)
            .arg(span_text(overflow.last_seen_ms - overflow.since_ms))
            .arg(max_kinds);
    return entry;
}

std::vector<LogEntry> FloodSummariser::flush(const QDateTime& now) {
    std::vector<const Kind*> pending;
    for (const Kind& kind : kinds) {
        if (kind.count > 0)
            pending.push_back(&kind);
    }
    std::sort(pending.begin(), pending.end(),
              [](const Kind* a, const Kind* b) { return a->order < b->order; });
    std::vector<LogEntry> out;
    for (const Kind* kind : pending)
        out.push_back(summary(*kind, now));
    if (overflow.count > 0)
        out.push_back(overflow_summary(now));
    kinds.clear();
    overflow = Overflow();
    next_due_ms = 0;
    return out;
}
