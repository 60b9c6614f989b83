#include "orders/order_csv.h"

#include "orders/order_set.h"

#include <QTextCodec>

#include <optional>

namespace {

struct Record {
    int line = 0;
    QStringList fields;
};

struct Records {
    std::vector<Record> rows;
    QString refusal;
};

// Splits text into records: commas between fields, CR LF or LF between
// records, double quotes around a field that holds either (a quote doubled).
Records split_records(const QString& text) {
    Records out;
    Record record;
    QString field;
    bool quoted = false;
    bool field_started = false;
    int line = 1;
    record.line = 1;
    auto end_field = [&] {
        record.fields << field;
        field.clear();
        field_started = false;
    };
    auto end_record = [&] {
        end_field();
        const bool blank = record.fields.size() == 1 && record.fields.front().isEmpty();
        if (!blank)
            out.rows.push_back(record);
        record = Record{};
        record.line = line;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !field_started) {
            quoted = true;
            field_started = true;
        } else if (c == QLatin1Char(',')) {
            end_field();
        } else if (c == QLatin1Char('\n')) {
            ++line;
            end_record();
        } else if (c == QLatin1Char('\r')) {
            // part of CR LF; a lone CR ends nothing
        } else {
            field += c;
            field_started = true;
        }
    }
    if (quoted) {
        out.refusal = QStringLiteral("第%1行：引号没有闭合").arg(record.line);
        return out;
    }
    if (field_started || !record.fields.isEmpty())
        end_record();
    return out;
}

// The first line holding bytes that are not UTF-8, or none.
std::optional<int> first_line_not_utf8(const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QTextCodec::ConverterState state;
        codec->toUnicode(lines[i].constData(), lines[i].size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return i + 1;
    }
    return std::nullopt;
}

int column_of(const QStringList& header, std::initializer_list<const char*> names) {
    for (int i = 0; i < header.size(); ++i)
        for (const char* name : names)
            if (header[i].trimmed().compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

} // namespace

CsvImport import_orders_csv(const QByteArray& bytes_in, const TypedCoupletLimits& limits,
                            const QDate& date) {
    CsvImport result;
    if (bytes_in.size() > order_csv_max_bytes) {
        result.refusal =
            QStringLiteral("CSV 文件太大（最多 %1 MB）").arg(order_csv_max_bytes >> 20);
        return result;
    }
    QByteArray bytes = bytes_in;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (const std::optional<int> bad = first_line_not_utf8(bytes)) {
        result.refusal = QStringLiteral("CSV 文件不是 UTF-8 编码（第%1行）").arg(*bad);
        return result;
    }
    const Records records = split_records(QString::fromUtf8(bytes));
    if (!records.refusal.isEmpty()) {
        result.refusal = records.refusal;
        return result;
    }
    if (records.rows.empty()) {
        result.refusal = QStringLiteral("CSV 文件是空的");
        return result;
    }
    const QStringList& header = records.rows.front().fields;
    const int upper = column_of(header, {"upper", "上联"});
    const int lower = column_of(header, {"lower", "下联"});
    const int scroll = column_of(header, {"scroll", "横批"});
    const int size = column_of(header, {"size", "字号"});
    const int recipient = column_of(header, {"recipient", "上款"});
    const int name = column_of(header, {"name", "下款"});
    QStringList missing;
    if (upper < 0)
        missing << QStringLiteral("“上联”（upper）");
    if (lower < 0)
        missing << QStringLiteral("“下联”（lower）");
    if (!missing.isEmpty()) {
        result.refusal =
            QStringLiteral("CSV 文件的标题行缺少列：") + missing.join(QStringLiteral("、"));
        return result;
    }
    if (static_cast<int>(records.rows.size()) - 1 > order_csv_max_rows) {
        result.refusal = QStringLiteral("CSV 文件的行数太多（最多 %1 行）").arg(order_csv_max_rows);
        return result;
    }
    for (size_t r = 1; r < records.rows.size(); ++r) {
        const Record& row = records.rows[r];
        auto refuse = [&](const QString& why) {
            result.refused_rows << QStringLiteral("第%1行：%2").arg(row.line).arg(why);
        };
        if (row.fields.size() > header.size()) {
            refuse(QStringLiteral("列数比标题行多"));
            continue;
        }
        const QString upper_text = row.fields.value(upper);
        const QString lower_text = row.fields.value(lower);
        const TypedCoupletCheck check = check_typed_couplet(upper_text, lower_text, limits);
        if (!check.couplet) {
            refuse(QString(check.refusal).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            continue;
        }
        const std::optional<double> size_value = order_size_from(row.fields.value(size));
        if (!size_value) {
            refuse(QStringLiteral("字号“%1”应是 %2 到 %3 之间的数")
                       .arg(row.fields.value(size).trimmed())
                       .arg(least_character_size)
                       .arg(full_character_size));
            continue;
        }
        OrderSet set{row.fields.value(scroll), *size_value, row.fields.value(recipient),
                     row.fields.value(name)};
        const QString set_refusal =
            check_order_set(check.couplet->upper, check.couplet->lower, set, limits, date);
        if (!set_refusal.isEmpty()) {
            refuse(QString(set_refusal).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            continue;
        }
        result.orders.push_back(
            CsvOrder{row.line, check.couplet->upper, check.couplet->lower, set});
    }
    return result;
}

QByteArray csv_record(const QStringList& fields) {
    QStringList out;
    for (QString field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            field.replace(QLatin1String("\""), QLatin1String("\"\""));
            field = QLatin1Char('"') + field + QLatin1Char('"');
        }
        out << field;
    }
    return out.join(QLatin1Char(',')).toUtf8() + "\n";
}
