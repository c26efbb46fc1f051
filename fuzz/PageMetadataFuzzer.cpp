// The page metadata parser on any bytes, read in one of a few character sets (the first byte picks it): it
// ends, caps its texts and gives only absolute web addresses.
#include "web/PageMetadata.h"

#include <QTextBoundaryFinder>
#include <cstdlib>

using namespace velmo;

namespace {

int pageFuzzGraphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

void pageFuzzCheckAddress(const std::optional<QUrl>& url)
{
    if (!url)
        return;
    const QString scheme = url->scheme();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url->isRelative())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const charsets[]
        = { "", "utf-8", "windows-1252", "Shift_JIS", "ARMSCII-8", "x-unknown", "utf-16" };
    const QString charset = QString::fromLatin1(charsets[data[0] % (sizeof charsets / sizeof *charsets)]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = PageMetadata::decode(bytes, charset);
    const PageMetadata::Parsed parsed
        = PageMetadata::parse(text, QUrl(QStringLiteral("https://fuzz.example/a/b.html")));
    if (pageFuzzGraphemes(parsed.title) > 200 || pageFuzzGraphemes(parsed.summary) > 300
        || pageFuzzGraphemes(parsed.site) > 80)
        std::abort();
    pageFuzzCheckAddress(parsed.imageURL);
    pageFuzzCheckAddress(parsed.iconURL);
    (void)PageMetadata::clean(text.left(4096), 16);
    (void)PageMetadata::attributesOf(text.left(4096));
    return 0;
}
