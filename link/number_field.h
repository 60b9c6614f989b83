#pragma once

#include "base/parsed.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <variant>

// A value handed to the number-field encoder: an integer, a double, or a decimal text.
using NumberValue = std::variant<int, double, QString>;

using NumberField = std::array<quint8, 4>;

// Shortest decimal text that reads back as the same double, never in exponent form.
QString shortest_decimal(double value);

// The decimal text of a value as the encoder splits it (a text trimmed, as given).
QString number_text(const NumberValue& value);

// Encodes sign, 16-bit integer part and hundredths (truncated, from the value's
// shortest decimal text); refused, saying why, when the value cannot be encoded.
Parsed<NumberField> deal_params3(const NumberValue& value);

// Decodes the 4 bytes at index i of a frame to a text such as -7.39 or 85.30;
// refused when fewer than four bytes are left.
Parsed<QString> get_pre2(int i, const QByteArray& packet);

// Reads a decimal text as a number, as the receiver does with decoded texts.
Parsed<double> number_of(const QString& text);
