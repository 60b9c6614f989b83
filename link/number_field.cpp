#include "link/number_field.h"

#include <charconv>
#include <cmath>

namespace {

bool all_digits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

Parsed<double> numeric_value(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return double(*i);
    if (const double* d = std::get_if<double>(&value))
        return *d;
    return number_of(std::get<QString>(value));
}

} // namespace

QString number_text(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return QString::number(*i);
    if (const double* d = std::get_if<double>(&value))
        return shortest_decimal(*d);
    return std::get<QString>(value).trimmed();
}

QString shortest_decimal(double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

Parsed<NumberField> deal_params3(const NumberValue& value) {
    const Parsed<double> number = numeric_value(value);
    const QString text = number_text(value);
    auto refuse = [&](const QString& why) {
        return Parsed<NumberField>::refused(
            QStringLiteral("cannot encode number field '%1': %2").arg(text, why));
    };
    if (!number || !std::isfinite(*number))
        return refuse(QStringLiteral("not a number"));
    if (*number == 0)
        return NumberField{0, 0, 0, 0};
    QString digits = text;
    while (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('-')))
        digits.chop(1);
    const int point = digits.indexOf(QLatin1Char('.'));
    const QString integer_digits = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QStringLiteral("0") : digits.mid(point + 1);
    if (!all_digits(integer_digits))
        return refuse(QStringLiteral("no integer digits"));
    if (fraction.isEmpty())
        return refuse(QStringLiteral("nothing after the decimal point"));
    const QString hundredths_digits = fraction.left(2);
    if (!all_digits(hundredths_digits))
        return refuse(QStringLiteral("bad fraction digits"));
    bool fits = false;
    const uint integer = integer_digits.toUInt(&fits);
    if (!fits || integer > 0xFFFF)
        return refuse(QStringLiteral("magnitude of 65536 or more"));
    int hundredths = hundredths_digits.toInt();
    if (hundredths_digits.size() == 1)
        hundredths *= 10;
    return NumberField{static_cast<quint8>(*number < 0 ? 1 : 0), static_cast<quint8>(integer >> 8),
                       static_cast<quint8>(integer & 0xFF), static_cast<quint8>(hundredths)};
}

Parsed<QString> get_pre2(int i, const QByteArray& packet) {
    if (i < 0 || i + 4 > packet.size()) {
        return Parsed<QString>::refused(
            QStringLiteral("number field at %1 runs past a frame of %2 bytes")
                .arg(i)
                .arg(packet.size()));
    }
    const auto byte = [&](int k) { return static_cast<quint8>(packet[i + k]); };
    const QString sign = byte(0) != 0 ? QStringLiteral("-") : QString();
    const uint integer = (uint(byte(1)) << 8) | byte(2);
    return Parsed<QString>(QStringLiteral("%1%2.%3").arg(sign).arg(integer).arg(
        uint(byte(3)), 2, 10, QLatin1Char('0')));
}

Parsed<double> number_of(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        return Parsed<double>::refused(QStringLiteral("'%1' is no number").arg(text));
    return number;
}
