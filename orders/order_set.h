#pragma once

// An order's set beyond its two lines: checked as the set dialog checks it,
// and turned into the layout's request. Pure.

#include "layout/set_layout.h"
#include "orders/order.h"
#include "planning/typed_couplet.h"

#include <QDate>

// Whether the order asks for more than its two lines at the full size.
bool asks_for_set(const OrderSet& set);

// The set's size given as text: empty is the full size; otherwise a number
// from least_character_size to full_character_size, or nothing.
std::optional<double> order_size_from(const QString& text);

// Cleans the order's scroll, recipient and name and checks them: the size in
// range, every character with stroke data, the set laid out as it would be on
// `date` at the limits' spacing. The operator's reason when refused, else empty.
QString check_order_set(const QString& upper, const QString& lower, OrderSet& set,
                        const TypedCoupletLimits& limits, const QDate& date);

// The layout's request for the order, the inscription dated `date_text`.
SetRequest order_set_request(const Order& order, const QString& date_text, double spacing);
