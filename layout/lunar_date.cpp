#include "layout/lunar_date.h"

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

QString lunar_date_text(const QDate& date) {
    if (!date.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chinese("zh@calendar=chinese");
    // The Chinese calendar counts days in China's time; noon keeps the day whole.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    std::unique_ptr<icu::Calendar> civil(
        icu::Calendar::createInstance(zone->clone(), icu::Locale("en@calendar=gregorian"), status));
    if (U_FAILURE(status))
        return {};
    civil->clear();
    civil->set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate moment = civil->getTime(status);
    // "U" is the cyclic year's name, "MMMM" the month's (闰 for a leap month).
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("U年MMMM"), chinese, status);
    if (U_FAILURE(status))
        return {};
    format.setTimeZone(*zone);
    icu::UnicodeString text;
    format.format(moment, text);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}
