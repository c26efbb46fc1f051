#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// Colour arithmetic of the colour tools: an image's dominant colours, one pixel's colour and the text form of a
// colour. Colours are 0xRRGGBB in sRGB, not premultiplied. Pure functions without state; any thread.
class ImagePalette {
public:
    ImagePalette() = delete;

    // Up to `count` dominant colours, the most frequent first; empty for a count below 1, a null or empty image,
    // or an image whose pixels are all more than half transparent. Looks at 64 x 64 samples whatever the size.
    static QList<quint32> colors(const QImage& image, int count);
    // The colour of the pixel in column `x`, row `y` (row 0 at the top); none outside the image.
    static std::optional<quint32> color(const QImage& image, int x, int y);
    // "#" and six upper-case hexadecimal digits of the low 24 bits.
    static QString hex(quint32 color);
};

} // namespace velmo
