#include "theme/ClockText.h"

#include <QRegularExpression>

namespace velmo::ClockText {

QString hoursAndMinutes(const QTime& time, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(time, format);
}

} // namespace velmo::ClockText
