#include "theme/ClockText.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace velmo::ClockText {

namespace {
    // One token of a date pattern: a field (a run of one pattern letter), a quoted literal as written (quotes
    // included), or plain text between them.
    struct ClockTextToken {
        enum Kind { Field, Quoted, Text } kind;
        QString text;
        bool isDayOrMonth() const
        {
            return kind == Field && (text.startsWith(u'M') || (text.startsWith(u'd') && text.size() <= 2));
        }
        bool isWeekday() const { return kind == Field && text.startsWith(u'd') && text.size() >= 3; }
        bool isYear() const { return kind == Field && text.startsWith(u'y'); }
    };

    QList<ClockTextToken> clockTextTokens(const QString& format)
    {
        QList<ClockTextToken> tokens;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            if (c == u'\'') {
                qsizetype end = i + 1;
                while (end < format.size()) {
                    if (format.at(end) == u'\'') {
                        if (end + 1 < format.size() && format.at(end + 1) == u'\'') {
                            end += 2; // a doubled quote is a quote inside the literal
                            continue;
                        }
                        break;
                    }
                    ++end;
                }
                tokens.append({ ClockTextToken::Quoted, format.mid(i, end + 1 - i) });
                i = end + 1;
            } else if (c == u'd' || c == u'M' || c == u'y') {
                qsizetype end = i;
                while (end < format.size() && format.at(end) == c)
                    ++end;
                tokens.append({ ClockTextToken::Field, format.mid(i, end - i) });
                i = end;
            } else {
                if (tokens.isEmpty() || tokens.last().kind != ClockTextToken::Text)
                    tokens.append({ ClockTextToken::Text, QString() });
                tokens.last().text += c;
                ++i;
            }
        }
        return tokens;
    }

    bool clockTextSeparator(QChar c) { return c.isSpace() || c == u',' || c == u'\u060C'; }

    // Drops the weekday: with what follows it up to the date when it leads, with the comma and spaces before
    // it when it trails (a suffix such as the Japanese 日 stays with the day).
    void clockTextDropWeekday(QList<ClockTextToken>& tokens)
    {
        const auto weekday = std::find_if(tokens.begin(), tokens.end(), [](const auto& p) { return p.isWeekday(); });
        if (weekday == tokens.end())
            return;
        qsizetype at = weekday - tokens.begin();
        const bool trails
            = std::none_of(weekday + 1, tokens.end(), [](const auto& p) { return p.kind == ClockTextToken::Field; });
        tokens.removeAt(at);
        if (trails) {
            if (at > 0 && tokens.at(at - 1).kind == ClockTextToken::Text) {
                QString& text = tokens[at - 1].text;
                while (!text.isEmpty() && clockTextSeparator(text.back()))
                    text.chop(1);
            }
            return;
        }
        while (at < tokens.size() && tokens.at(at).kind != ClockTextToken::Field)
            tokens.removeAt(at);
    }

    // Drops a year that leads or trails the day and month, with the words that belong to it ("de", "г.");
    // a year between them stays, since the pattern cannot do without it.
    void clockTextDropYear(QList<ClockTextToken>& tokens)
    {
        const auto year = std::find_if(tokens.begin(), tokens.end(), [](const auto& p) { return p.isYear(); });
        if (year == tokens.end())
            return;
        const qsizetype at = year - tokens.begin();
        const bool before = std::any_of(tokens.begin(), year, [](const auto& p) { return p.isDayOrMonth(); });
        const bool after = std::any_of(year + 1, tokens.end(), [](const auto& p) { return p.isDayOrMonth(); });
        if (before && after)
            return;
        if (!before) {
            qsizetype first = at;
            while (first < tokens.size() && !tokens.at(first).isDayOrMonth())
                ++first;
            tokens.remove(0, first);
            return;
        }
        qsizetype last = at;
        while (last > 0 && !tokens.at(last - 1).isDayOrMonth())
            --last;
        // Letters right after the last field are its own (the Korean 일); the rest goes with the year.
        QString kept;
        if (last < tokens.size() && tokens.at(last).kind == ClockTextToken::Text) {
            for (const QChar c : tokens.at(last).text) {
                if (!c.isLetter())
                    break;
                kept += c;
            }
        }
        tokens.resize(last);
        if (!kept.isEmpty())
            tokens.append({ ClockTextToken::Text, kept });
    }
} // namespace

QString hoursAndMinutes(const QTime& time, const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(time, format);
}

QString shortDateFormat(const QLocale& locale, bool withYear)
{
    // Qt knows no month-and-day pattern of its own: the locale's long pattern gives the order, the words and
    // the punctuation, and loses its weekday, the year when not asked for, and the month's full name.
    QList<ClockTextToken> tokens = clockTextTokens(locale.dateFormat(QLocale::LongFormat));
    clockTextDropWeekday(tokens);
    if (!withYear)
        clockTextDropYear(tokens);
    const bool day = std::any_of(
        tokens.cbegin(), tokens.cend(), [](const auto& p) { return p.isDayOrMonth() && p.text.startsWith(u'd'); });
    const bool month = std::any_of(
        tokens.cbegin(), tokens.cend(), [](const auto& p) { return p.isDayOrMonth() && p.text.startsWith(u'M'); });
    if (!day || !month)
        return withYear ? QStringLiteral("MMM d, yyyy") : QStringLiteral("MMM d");
    QString format;
    for (const ClockTextToken& token : std::as_const(tokens))
        format += token.kind == ClockTextToken::Field && token.text == QLatin1String("MMMM") ? QStringLiteral("MMM")
                                                                                             : token.text;
    return format.trimmed();
}

QString shortDate(const QDate& date, bool withYear, const QLocale& locale)
{
    return locale.toString(date, shortDateFormat(locale, withYear));
}

} // namespace velmo::ClockText
