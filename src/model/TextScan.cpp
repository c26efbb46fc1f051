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

QList<qsizetype> graphemeStarts(const QString& text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.append(at);
    return starts;
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // Every character takes at least one code unit, and the finder analyses all of the text it is given,
    // so a huge text is looked at in growing windows rather than whole.
    if (text.size() <= count)
        return text;
    for (qsizetype window = count + 64;; window *= 2) {
        const bool whole = window >= text.size();
        const QString part = whole ? text : text.left(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype seen = 0;
        qsizetype pos = 0;
        while (seen < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1 || (!whole && next == part.size()))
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
