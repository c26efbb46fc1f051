/*
 * Scans a page's UTF-8 bytes for a few kinds of tag and picks preview texts and addresses from
 * their attributes. The caller first turns the response into text with decode, then parse encodes
 * it again as UTF-8, locates tags by byte range and reads each one's attributes with a regular
 * expression. Chosen texts pass through clean and chosen addresses through resolve, both of which
 * decode character references. The only shared state is the constant tables and patterns, built on
 * first use.
 */
#include "web/PageMetadata.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <iconv.h>

namespace velmo {

namespace {

    // Group 1 is the name; the value lands in group 2, 3 or 4 for double-quoted, single-quoted or
    // bare. Attributes without "=" do not match. The raw string needs its "re" delimiter because
    // the pattern itself contains a parenthesis followed by a quote.
    const QRegularExpression& pageAttributePattern()
    {
        static const QRegularExpression pattern = [] {
            QRegularExpression compiled(
                QStringLiteral(R"re(([a-zA-Z_:][-a-zA-Z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re"));
            compiled.optimize();
            return compiled;
        }();
        return pattern;
    }

    const QRegularExpression& pageMarkupPattern()
    {
        static const QRegularExpression pattern = [] {
            QRegularExpression compiled(QStringLiteral("<[^>]+>"));
            compiled.optimize();
            return compiled;
        }();
        return pattern;
    }

    // A character-set name fit to hand to a converter: short printable ASCII.
    bool pageCharsetNameIsPlain(const QByteArray& name)
    {
        if (name.isEmpty() || name.size() > 40)
            return false;
        for (char c : name) {
            if (c <= ' ' || c > '~')
                return false;
        }
        return true;
    }

    // Converts through iconv to UTF-8 and then to text. Any invalid or truncated input gives none
    // rather than a partial result, so the caller can fall back.
    std::optional<QString> pageIconv(const QByteArray& bytes, const QByteArray& name)
    {
        iconv_t converter = iconv_open("UTF-8", name.constData());
        if (converter == iconv_t(-1))
            return std::nullopt;
        QByteArray out;
        out.resize(bytes.size() * 4 + 16);
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char* outPtr = out.data();
        size_t outLeft = size_t(out.size());
        bool failed = false;
        while (inLeft > 0) {
            if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
                if (errno == E2BIG) {
                    // iconv has already advanced the input pointer and the remaining count, so the
                    // loop resumes where it stopped. The output pointer must be recomputed from
                    // its offset because resizing can move the buffer.
                    const qsizetype used = outPtr - out.data();
                    out.resize(out.size() * 2);
                    outPtr = out.data() + used;
                    outLeft = size_t(out.size() - used);
                    continue;
                }
                failed = true; // invalid or incomplete input
                break;
            }
        }
        // A call without input writes out whatever a stateful encoding still holds back; without
        // it the end of the text could be lost.
        if (!failed && iconv(converter, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
            failed = true;
        iconv_close(converter);
        if (failed)
            return std::nullopt;
        out.truncate(outPtr - out.data());
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(out);
        if (utf8.hasError())
            return std::nullopt;
        return text;
    }

    // Compares without regard to ASCII case by setting bit 0x20 of each page byte, so "T" matches
    // "t". The needle must therefore be lower case; "<" and "/" already have that bit and stay as
    // they are.
    bool pageNeedleAt(const QByteArray& bytes, qsizetype at, const QByteArray& needle)
    {
        if (at + needle.size() > bytes.size())
            return false;
        for (qsizetype i = 0; i < needle.size(); ++i) {
            if ((static_cast<unsigned char>(bytes.at(at + i)) | 0x20) != static_cast<unsigned char>(needle.at(i)))
                return false;
        }
        return true;
    }

    // Strict whole-string parse: an optional sign, then digits only. "+32" gives 32, while "32px",
    // " 32" and a lone "-" give none.
    std::optional<int> pageDecimal(const QString& text)
    {
        if (text.isEmpty())
            return std::nullopt;
        qsizetype i = 0;
        bool negative = false;
        if (text.at(0) == u'+' || text.at(0) == u'-') {
            negative = text.at(0) == u'-';
            i = 1;
        }
        if (i >= text.size())
            return std::nullopt;
        qint64 value = 0;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            // Checked after every digit, so the value can neither overflow 64 bits nor fail to fit
            // the int returned.
            if (value > 1'000'000'000)
                return std::nullopt;
        }
        return int(negative ? -value : value);
    }

    QString pagePathExtension(const QUrl& url)
    {
        const QString path = url.path();
        const QString last = path.section(u'/', -1);
        const qsizetype dot = last.lastIndexOf(u'.');
        // A leading dot does not count as starting an extension: ".svg" has none, while "a.b.svg"
        // gives "svg".
        if (dot <= 0)
            return {};
        return last.mid(dot + 1);
    }

} // namespace

QString PageMetadata::decode(const QByteArray& bytes, const QString& charset)
{
    const QByteArray name = charset.trimmed().toLatin1();
    if (pageCharsetNameIsPlain(name)) {
        // Stateless makes an incomplete sequence at the end of the bytes an error instead of state
        // kept for a next call.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            // If Qt knows the character set but the bytes are invalid in it, iconv is not tried;
            // control goes on to the UTF-8 fallback.
            if (!decoder.hasError())
                return text;
        } else if (const auto text = pageIconv(bytes, name)) {
            return *text;
        }
    }
    return QString::fromUtf8(bytes);
}

// Ranges come in page order and do not overlap, since the scan continues after each closing ">".
// The ends are inclusive, so a tag's length is last - first + 1.
QList<std::pair<qsizetype, qsizetype>> PageMetadata::tagRanges(
    const QByteArray& name, const QByteArray& bytes, int limit)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QByteArray needle = '<' + name;
    qsizetype at = 0;
    while (at < bytes.size() && ranges.size() < limit) {
        if (!pageNeedleAt(bytes, at, needle)) {
            ++at;
            continue;
        }
        const qsizetype after = at + needle.size();
        if (after >= bytes.size())
            break;
        const char next = bytes.at(after);
        // The name must end here, otherwise "<metadata" would be taken for "<meta".
        if (next != ' ' && next != '\t' && next != '\n' && next != '\r' && next != '/' && next != '>') {
            at = after;
            continue;
        }
        const qsizetype end = std::min(after + tagWindow, bytes.size());
        const qsizetype close = bytes.indexOf('>', after);
        if (close >= 0 && close < end) {
            ranges.append({ at, close });
            at = close + 1;
        } else {
            // A tag with no ">" inside the window is dropped, and the scan skips the whole window
            // instead of looking for tags within it.
            at = end;
        }
    }
    return ranges;
}

QMap<QString, QString> PageMetadata::attributesOf(const QString& tag)
{
    QMap<QString, QString> attributes;
    auto matches = pageAttributePattern().globalMatch(tag);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString value;
        for (int group = 2; group <= 4; ++group) {
            // A start of -1 means the group took no part in the match. Testing that rather than
            // for empty text lets content="" count as a present, empty value.
            if (match.capturedStart(group) >= 0) {
                value = match.captured(group);
                break;
            }
        }
        attributes.insert(match.captured(1).toLower(), value);
    }
    return attributes;
}

std::optional<QString> PageMetadata::title(const QByteArray& bytes)
{
    const auto tags = tagRanges("title", bytes, 1);
    if (tags.isEmpty())
        return std::nullopt;
    const qsizetype start = tags.first().second + 1;
    // The closing tag must begin within tagWindow bytes of the text's start; a longer title yields
    // none, not a shortened one.
    const qsizetype end = std::min(start + tagWindow, bytes.size());
    for (qsizetype at = start; at < end; ++at) {
        if (pageNeedleAt(bytes, at, "</title"))
            return QString::fromUtf8(bytes.mid(start, at - start));
    }
    return std::nullopt;
}

QString PageMetadata::decodeEntities(const QString& input)
{
    if (!input.contains(u'&'))
        return input;
    static const std::pair<QLatin1String, const char16_t*> named[] = {
        { QLatin1String("&amp;"), u"&" },
        { QLatin1String("&lt;"), u"<" },
        { QLatin1String("&gt;"), u">" },
        { QLatin1String("&quot;"), u"\"" },
        { QLatin1String("&apos;"), u"'" },
        { QLatin1String("&nbsp;"), u" " },
        { QLatin1String("&ndash;"), u"\u2013" },
        { QLatin1String("&mdash;"), u"\u2014" },
        { QLatin1String("&hellip;"), u"\u2026" },
    };
    // \G ties the match to the offset passed in, so only a reference starting at this ampersand
    // counts, not one further on.
    static const QRegularExpression numeric(QStringLiteral("\\G&#(x?)([0-9a-fA-F]+);"));
    // One pass from left to right: what a reference gives is never read as a reference again, so "&amp;lt;"
    // is the text "&lt;".
    QString text;
    text.reserve(input.size());
    qsizetype at = 0;
    while (at < input.size()) {
        const qsizetype amp = input.indexOf(u'&', at);
        if (amp < 0) {
            text += QStringView(input).mid(at);
            break;
        }
        text += QStringView(input).mid(at, amp - at);
        at = amp;
        const QStringView rest = QStringView(input).mid(amp);
        bool replaced = false;
        for (const auto& [form, character] : named) {
            if (rest.startsWith(form)) {
                text += QString::fromUtf16(character);
                at += form.size();
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        const QRegularExpressionMatch match = numeric.match(input, amp);
        if (match.hasMatch()) {
            bool ok = false;
            const uint value = match.captured(2).toUInt(&ok, match.captured(1) == QLatin1String("x") ? 16 : 10);
            // Only Unicode scalar values are converted: surrogates and anything above 0x10FFFF
            // stay as written. "&#ab;" also stays, because the pattern admits hex digits but
            // without the "x" they are read as decimal and fail.
            if (ok && value < 0x110000 && (value < 0xD800 || value > 0xDFFF)) {
                const char32_t code = value;
                text += QString::fromUcs4(&code, 1);
                at += match.capturedLength(0);
                continue;
            }
        }
        // Not a known reference: the ampersand is kept and the scan moves one character on, so
        // "AT&T" comes through unchanged.
        text += u'&';
        ++at;
    }
    return text;
}

// The order matters. References are decoded before markup is removed, so "a &lt;b&gt;c" becomes "a
// <b>c" and then "a c". Characters are dropped before white space is collapsed, so a dropped one
// between two spaces leaves a single space.
QString PageMetadata::clean(const QString& text, int limit)
{
    QString decoded = decodeEntities(text);
    decoded.remove(pageMarkupPattern());
    // Controls (NUL among them) and the bidi embeddings, overrides and isolates, which make a title read other
    // than it is, go; white space stays for the collapsing below.
    decoded.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (c.category() == QChar::Other_Control && !c.isSpace()) || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
    });
    QStringList words;
    qsizetype begin = -1;
    // Runs one step past the end, which counts as a space, so that a last word with nothing after
    // it is still added.
    for (qsizetype i = 0; i <= decoded.size(); ++i) {
        const bool space = i == decoded.size() || decoded.at(i).isSpace();
        if (space && begin >= 0) {
            words.append(decoded.mid(begin, i - begin));
            begin = -1;
        } else if (!space && begin < 0) {
            begin = i;
        }
    }
    const QString joined = words.join(u' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, joined);
    int count = 0;
    qsizetype position = 0;
    // Counts grapheme clusters, not UTF-16 units, so a cut never splits a surrogate pair or a
    // letter from its combining marks. Running out of boundaries before the limit means the text
    // fits whole.
    while (count < limit) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return joined;
        position = next;
        ++count;
    }
    return joined.left(position);
}

std::optional<QUrl> PageMetadata::resolve(const QString& value, const QUrl& base)
{
    // Attribute values are still raw, so "a?x=1&amp;y=2" must be decoded before it is read as an
    // address.
    const QString text = decodeEntities(value.trimmed());
    if (text.isEmpty())
        return std::nullopt;
    const QUrl relative(text);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl absolute = base.resolved(relative);
    // The scheme is tested after resolving: a relative address takes the base's scheme, while one
    // with its own scheme keeps it and is refused here unless it is http or https.
    const QString scheme = absolute.scheme().toLower();
    if (!absolute.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return absolute;
}

PageMetadata::Parsed PageMetadata::parse(const QString& html, const QUrl& base)
{
    // The window is measured in UTF-8 bytes and may cut the last character in two. Scanning bytes
    // for ASCII tag names works because UTF-8 never uses ASCII values inside a longer sequence.
    const QByteArray bytes = html.toUtf8().left(pageWindow);
    Parsed parsed;

    QMap<QString, QString> meta;
    for (const auto& [first, last] : tagRanges("meta", bytes, maxTags)) {
        const QMap<QString, QString> attributes = attributesOf(QString::fromUtf8(bytes.mid(first, last - first + 1)));
        QString key;
        // One attribute names the entry: property wins over name, and name over itemprop, even
        // when its value is empty.
        if (attributes.contains(QStringLiteral("property")))
            key = attributes.value(QStringLiteral("property"));
        else if (attributes.contains(QStringLiteral("name")))
            key = attributes.value(QStringLiteral("name"));
        else if (attributes.contains(QStringLiteral("itemprop")))
            key = attributes.value(QStringLiteral("itemprop"));
        else
            continue;
        key = key.toLower();
        const QString content = attributes.value(QStringLiteral("content"));
        // The first non-empty content for a key wins; an empty one does not block a later tag with
        // the same key.
        if (content.isEmpty() || meta.contains(key))
            continue;
        meta.insert(key, content);
    }
    // Returns the value for the earliest key in the list that the page has, so the order of the
    // list, not of the tags, sets the priority.
    const auto first = [&meta](std::initializer_list<const char*> keys) -> std::optional<QString> {
        for (const char* key : keys) {
            const auto found = meta.constFind(QLatin1String(key));
            if (found != meta.constEnd())
                return *found;
        }
        return std::nullopt;
    };

    if (const auto title = first({ "og:title", "twitter:title" }))
        parsed.title = clean(*title, 200);
    else if (const auto raw = PageMetadata::title(bytes))
        parsed.title = clean(*raw, 200);
    if (const auto summary = first({ "og:description", "twitter:description", "description" }))
        parsed.summary = clean(*summary, 300);
    if (const auto site = first({ "og:site_name", "application-name" }))
        parsed.site = clean(*site, 80);
    // Only the first key found is resolved. If its address is refused, the picture stays unset and
    // a link with rel "image_src" can still supply it.
    if (const auto picture = first({ "og:image:secure_url", "og:image", "og:image:url", "twitter:image",
            "twitter:image:src", "image", "thumbnail" }))
        parsed.imageURL = resolve(*picture, base);

    std::optional<std::pair<QUrl, int>> bestIcon;
    for (const auto& [start, last] : tagRanges("link", bytes, maxTags)) {
        const QMap<QString, QString> attributes = attributesOf(QString::fromUtf8(bytes.mid(start, last - start + 1)));
        const auto rel = attributes.constFind(QStringLiteral("rel"));
        const auto href = attributes.constFind(QStringLiteral("href"));
        if (rel == attributes.constEnd() || href == attributes.constEnd())
            continue;
        const std::optional<QUrl> address = resolve(*href, base);
        if (!address)
            continue;
        const QString relation = rel->toLower();
        if (relation == QLatin1String("image_src")) {
            if (!parsed.imageURL)
                parsed.imageURL = address;
            continue;
        }
        if (!relation.contains(QLatin1String("icon")))
            continue;
        // Only the number before the first "x" is read: "16x16 32x32" counts as 16. "any" or a
        // missing attribute has no number and gets a default below.
        const QStringList pieces = attributes.value(QStringLiteral("sizes")).split(u'x', Qt::SkipEmptyParts);
        std::optional<int> size = pieces.isEmpty() ? std::nullopt : pageDecimal(pieces.first());
        if (!size)
            size = relation.contains(QLatin1String("apple-touch")) ? 180 : 32;
        // SVG icons are passed over, as the decoder that later shrinks the icon does not accept
        // that format. The size test drops declared values such as "0x0" or "-5".
        if (pagePathExtension(*address).toLower() == QLatin1String("svg") || *size <= 0)
            continue;
        // Strictly larger, so among icons of equal size the first in the page is kept. An
        // apple-touch icon without sizes counts as 180 and beats a declared 32x32.
        if (!bestIcon || *size > bestIcon->second)
            bestIcon = std::pair(*address, *size);
    }
    if (bestIcon)
        parsed.iconURL = bestIcon->first;
    return parsed;
}

} // namespace velmo
