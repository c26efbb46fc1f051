#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace velmo::ClockText {

// A time of day in the locale's short form with hours and minutes only: some locales' short form, the C
// locale's among them, carries seconds.
QString hoursAndMinutes(const QTime& time, const QLocale& locale = QLocale());

} // namespace velmo::ClockText
