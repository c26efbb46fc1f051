#include "model/TextScan.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace velmo::TextScan {

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QUrl> parseUrl(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        // A strict parser refuses white space, controls and characters outside the URL alphabet
        // that QUrl's tolerant decoding would otherwise accept.
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7f || c.isSpace() || u == '"' || u == '<' || u == '>' || u == '\\' || u == '^'
            || u == '`' || u == '{' || u == '|' || u == '}')
            return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isNewline(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

bool isWhitespaceOrNewline(QChar c) { return c.isSpace() || isNewline(c); }

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text[i])) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text[begin]))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString trimmedSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

namespace {
    // The finder's next cut. Qt tailors the cuts of some scripts (Indic, Thai, Tibetan, ...) per script run, and
    // that tailoring cuts between the two halves of a surrogate pair: such a cut is no cut.
    qsizetype nextCut(QTextBoundaryFinder& finder, QStringView text)
    {
        for (;;) {
            const qsizetype at = finder.toNextBoundary();
            if (at <= 0 || at >= text.size() || !(text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()))
                return at;
        }
    }

    // Cuts are only trusted this many code units before the end of a window: past that, what follows the window
    // may still move them.
    constexpr qsizetype kWindowMargin = 256;

    // The script a run of leading common characters (digits, punctuation, emoji) takes is the script of the first
    // character that has one, however far into the text it is; and the finder tailors its cuts by script. A
    // combining mark counts here like any other character: it inherits its base's script only once a run has a
    // script of its own. Where that first character is, or -1 when the text has none.
    qsizetype firstScriptCharacter(const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char32_t c = firstCodePoint(QStringView(text).mid(i));
            if (QChar::script(c) > QChar::Script_Common)
                return i;
            if (QChar::requiresSurrogates(c))
                ++i;
        }
        return -1;
    }
} // namespace

QList<qsizetype> graphemeStarts(const QString& text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = nextCut(finder, text))
        starts.append(at);
    return starts;
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (nextCut(finder, text) != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // Every character takes at least one code unit, and the finder analyses all of the text it is given,
    // so a huge text is looked at in growing windows rather than whole. A window's cuts are those of the whole
    // text when the window sees the script its leading common characters take, and the cut is far enough
    // from the window's end.
    if (text.size() <= count)
        return text;
    qsizetype scriptAt = -2;
    for (qsizetype window = count + kWindowMargin;; window *= 2) {
        const bool whole = window >= text.size();
        QString part = whole ? text : text.left(window);
        if (!whole) {
            if (scriptAt == -2)
                scriptAt = firstScriptCharacter(text);
            if (scriptAt >= window)
                part += text.mid(
                    scriptAt, QChar::requiresSurrogates(firstCodePoint(QStringView(text).mid(scriptAt))) ? 2 : 1);
        }
        const qsizetype trusted = whole ? text.size() : window - kWindowMargin;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype seen = 0;
        qsizetype pos = 0;
        while (seen < count) {
            const qsizetype next = nextCut(finder, part);
            if (next == -1 || next > trusted)
                break;
            pos = next;
            ++seen;
        }
        if (seen == count)
            return text.left(pos);
        if (whole)
            return text;
    }
}

} // namespace velmo::TextScan

namespace velmo::TextScan {

bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

bool canonicallyEqual(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!canonicallyEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace velmo::TextScan

namespace velmo::TextScan {

namespace {
    // The first `count` user-perceived characters of text[begin, end), copying only a window around them.
    QString rangePrefix(const QString& text, qsizetype begin, qsizetype end, qsizetype count)
    {
        const qsizetype length = end - begin;
        for (qsizetype window = count + 64;; window *= 2) {
            const bool whole = window >= length;
            const QString part = text.mid(begin, whole ? length : window);
            const QString cut = graphemePrefix(part, count);
            // A boundary followed by another character of the window is a boundary of the whole text too.
            if (whole || cut.size() < part.size())
                return cut;
        }
    }
} // namespace

QString trimmedPrefix(const QString& text, qsizetype count)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text[begin]))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(text[end - 1]))
        --end;
    if (count <= 0 || begin == end)
        return {};
    return rangePrefix(text, begin, end, count);
}

QString replacedTextTitle(const QString& text) { return firstLinePrefix(text, 120).value_or(QStringLiteral("Text")); }

std::optional<QString> firstLinePrefix(const QString& text, qsizetype count)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text[i])) {
            if (i > start)
                return rangePrefix(text, start, i, count);
            start = i + 1;
        }
    }
    return std::nullopt;
}

} // namespace velmo::TextScan
