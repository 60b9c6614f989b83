#pragma once

// The date of an inscription in the Chinese calendar: the sexagenary year and
// the lunar month, as calligraphers write it (丙午年四月, 癸卯年闰二月). ICU's
// Chinese calendar does the astronomy; the year turns at the lunar new year.

#include <QDate>
#include <QString>

// The year and month of a civil date in China, e.g. "丙午年四月"; empty for an
// invalid date or when the calendar cannot be had.
QString lunar_date_text(const QDate& date);
