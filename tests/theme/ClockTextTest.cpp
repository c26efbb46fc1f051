// Dates and times in the reminder rows, the cards and the pause line, written in each locale's own order.
#include "theme/ClockText.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The strings hold UTF-8 bytes, as does toStdString(), so both sides compare byte for byte.
struct ClockTextCase {
    const char* locale;
    const char* day;
    const char* dayWithYear;
    const char* time;
};

// The year is not simply appended: Hungarian and Japanese put it first, Spanish joins it with
// "de", Lithuanian and Russian add a year mark.
TEST(ClockText, ShortDatesFollowTheLocalesOwnOrder)
{
    const ClockTextCase cases[] = {
        { "en_US", "Dec 18", "Dec 18, 2026", "9:05 AM" },
        { "en_GB", "18 Dec", "18 Dec 2026", "09:05" },
        { "de_DE", "18. Dez.", "18. Dez. 2026", "09:05" },
        { "fr_FR", "18 d\u00e9c.", "18 d\u00e9c. 2026", "09:05" },
        { "es_ES", "18 de dic", "18 de dic de 2026", "9:05" },
        { "ru_RU", "18 \u0434\u0435\u043a.", "18 \u0434\u0435\u043a. 2026 \u0433.", "09:05" },
        { "hu_HU", "dec. 18.", "2026. dec. 18.", "9:05" },
        { "ja_JP", "12\u670818\u65e5", "2026\u5e7412\u670818\u65e5", "9:05" },
        { "ko_KR", "12\uc6d4 18\uc77c", "2026\ub144 12\uc6d4 18\uc77c", "\uc624\uc804 9:05" },
        { "lt_LT", "gruod. 18 d.", "2026 m. gruod. 18 d.", "09:05" },
    };
    // The 18th cannot be read as a month, so day and month in the wrong order would show.
    const QDate date(2026, 12, 18);
    for (const ClockTextCase& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(ClockText::shortDate(date, false, locale).toStdString(), c.day);
        EXPECT_EQ(ClockText::shortDate(date, true, locale).toStdString(), c.dayWithYear);
        // Never the weekday, whatever the locale's long pattern carries.
        EXPECT_FALSE(ClockText::shortDate(date, true, locale).contains(locale.dayName(date.dayOfWeek())));
        // The 30 seconds are dropped, not rounded up to 9:06. A one-digit hour shows which locales
        // pad it: 09:05 in en_GB, 9:05 in es_ES.
        EXPECT_EQ(ClockText::hoursAndMinutes(QTime(9, 5, 30), locale).toStdString(), c.time);
    }
}

} // namespace
