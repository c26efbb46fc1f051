#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace velmo::ClockText {

// A time of day in the locale's short form with hours and minutes only: some locales' short form, the C
// locale's among them, carries seconds.
QString hoursAndMinutes(const QTime& time, const QLocale& locale = QLocale());

// A day with its abbreviated month in the locale's own order ("Dec 18", "18. Dez.", "12月18日"), with the year
// when asked ("Dec 18, 2026", "18. Dez. 2026"); never the weekday.
QString shortDate(const QDate& date, bool withYear, const QLocale& locale = QLocale());

// The pattern shortDate writes with, taken from the locale's long date format.
QString shortDateFormat(const QLocale& locale, bool withYear);

} // namespace velmo::ClockText
