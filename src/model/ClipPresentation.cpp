/*
 * Sorts an item into the class it is shown as and gives each class a label and a symbol. A file is
 * refined by its preview, read as a file URL whose extension tells pictures and films apart; a
 * text is refined by the code flag and then by hexValue, which reads a colour. Labels and symbols
 * are looked up by the number of the class.
 */
#include "model/ClipPresentation.h"

#include "model/TextScan.h"
#include "platform/UniformType.h"

#include <QFileInfo>

namespace velmo::ClipPresentations {

std::optional<ClipPresentation> fromRawValue(int raw)
{
    // 7 is the last class; a new one needs this bound raised and an entry in both tables below.
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return ClipPresentation(raw);
}

QString label(ClipPresentation presentation)
{
    // Indexed by the enum's value, so the order here must follow the enum's.
    static const char* const labels[] = { "Text", "Image", "Link", "Color", "Code", "File", "Video", "Files" };
    return QString::fromLatin1(labels[int(presentation)]);
}

QString symbol(ClipPresentation presentation)
{
    static const char* const symbols[] = { "doc.text", "photo", "link", "drop",
        "chevron.left.forwardslash.chevron.right", "doc", "play.rectangle", "square.stack" };
    return QString::fromLatin1(symbols[int(presentation)]);
}

ClipPresentation classify(const Clip& clip)
{
    if (clip.kind == ClipKind::text && clip.isCode)
        return ClipPresentation::code;
    return classify(clip.kind, clip.preview, false);
}

ClipPresentation classify(ClipKind kind, const QString& preview, bool isCode)
{
    switch (kind) {
    case ClipKind::link:
        return ClipPresentation::link;
    case ClipKind::image:
        return ClipPresentation::image;
    case ClipKind::video:
        return ClipPresentation::video;
    case ClipKind::file: {
        // A line feed marks several files, and must be looked for before the preview is read as a
        // single URL.
        if (preview.contains(QLatin1Char('\n')))
            return ClipPresentation::files;
        const auto url = TextScan::parseUrl(preview);
        if (!url || !url->isLocalFile())
            return ClipPresentation::file;
        const auto type = UniformType::fromFilenameExtension(QFileInfo(url->path()).suffix());
        if (!type)
            return ClipPresentation::file;
        if (type->conformsTo(QStringLiteral("public.image")))
            return ClipPresentation::image;
        if (type->conformsTo(QStringLiteral("public.movie")))
            return ClipPresentation::video;
        return ClipPresentation::file;
    }
    case ClipKind::text:
        if (isCode)
            return ClipPresentation::code;
        // Code is asked about first, so a text flagged as code is not shown as a colour even if it
        // reads "#1A2B3C".
        if (hexValue(preview))
            return ClipPresentation::color;
        return ClipPresentation::text;
    }
    return ClipPresentation::text;
}

std::optional<quint32> hexValue(const QString& text)
{
    const QStringList lines = TextScan::splitLines(text);
    const QString line = TextScan::trimmedSpacesAndTabs(lines.isEmpty() ? QString() : lines.first());
    // One "#" and six places, so the short form "#FFF" is no colour.
    if (line.size() != 7 || line[0] != QLatin1Char('#'))
        return std::nullopt;
    // Read by hand: QString::toUInt would also accept surrounding spaces and a "0x" prefix.
    QStringView digits = QStringView(line).mid(1);
    bool negative = false;
    // A sign uses up one of the six places: "#+12345" reads as 0x012345.
    if (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    quint32 value = 0;
    for (QChar c : digits) {
        const int digit = QChar::isDigit(c.unicode()) && c.unicode() < 128 ? c.unicode() - '0'
            : (c.unicode() >= 'a' && c.unicode() <= 'f')                   ? c.unicode() - 'a' + 10
            : (c.unicode() >= 'A' && c.unicode() <= 'F')                   ? c.unicode() - 'A' + 10
                                                                           : -1;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the value by four bits: "1A" gives 1, then 1 * 16 + 10 = 26. Six
        // digits fill 24 bits at most, so nothing overflows.
        value = value * 16 + quint32(digit);
    }
    if (negative && value != 0) // an unsigned parser takes "-0" but no other negative number
        return std::nullopt;
    return value;
}

} // namespace velmo::ClipPresentations
