/*
 * Reduces an image to a few distinct colours, reads a single pixel and writes colours as text.
 * colors() shrinks the image to a fixed grid, groups similar samples into buckets, averages each
 * bucket and then picks the most frequent averages that lie far enough apart. Both image readers
 * convert to sRGB first and undo the alpha premultiplication, so their results are comparable.
 */
#include "preview/ImagePalette.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace velmo {

namespace {
    constexpr int kPaletteSide = 64;
    // Least distance between two chosen colours in RGB space: 30 apart in each channel is about
    // 51.96 and too close, 31 apart is about 53.7 and enough.
    constexpr double kPaletteMinDistance = 52.0;

    // The image in sRGB; images without a colour space are taken as sRGB already.
    QImage paletteInSrgb(const QImage& image)
    {
        const QColorSpace space = image.colorSpace();
        if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
            return image;
        return image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    }

    struct PaletteBucket {
        std::int64_t r = 0, g = 0, b = 0, n = 0;
    };

    struct PaletteCandidate {
        int r, g, b;
        std::int64_t n;
    };
} // namespace

QList<quint32> ImagePalette::colors(const QImage& image, int count)
{
    if (count < 1 || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // Drawn without interpolation, every one of the 4096 pixels is a sample of the image, not an average.
    QImage samples(kPaletteSide, kPaletteSide, QImage::Format_RGBA8888_Premultiplied);
    if (samples.isNull())
        return {};
    samples.fill(Qt::transparent);
    {
        QPainter painter(&samples);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, kPaletteSide, kPaletteSide), paletteInSrgb(image));
    }

    std::array<PaletteBucket, 4096> buckets {};
    for (int y = 0; y < kPaletteSide; ++y) {
        const uchar* row = samples.constScanLine(y);
        for (int x = 0; x < kPaletteSide; ++x) {
            const uchar* p = row + x * 4;
            const int a = p[3];
            if (a < 128)
                continue;
            // Undoes the premultiplication: a stored 64 at alpha 128 becomes 64 * 255 / 128 = 127.
            // The cap keeps a rounded value within a byte.
            const int r = std::min(p[0] * 255 / a, 255);
            const int g = std::min(p[1] * 255 / a, 255);
            const int b = std::min(p[2] * 255 / a, 255);
            // The top four bits of each channel form the key, 16 * 16 * 16 = 4096 buckets: (200,
            // 100, 50) goes to 12 * 256 + 6 * 16 + 3 = 3171.
            PaletteBucket& bucket = buckets[std::size_t((r >> 4) * 256 + (g >> 4) * 16 + (b >> 4))];
            bucket.r += r;
            bucket.g += g;
            bucket.b += b;
            bucket.n += 1;
        }
    }

    QList<PaletteCandidate> candidates;
    for (const PaletteBucket& bucket : buckets) {
        if (bucket.n <= 0)
            continue;
        candidates.append({ int(std::min<std::int64_t>(bucket.r / bucket.n, 255)),
            int(std::min<std::int64_t>(bucket.g / bucket.n, 255)),
            int(std::min<std::int64_t>(bucket.b / bucket.n, 255)), bucket.n });
    }
    // Equal counts keep ascending key order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const PaletteCandidate& a, const PaletteCandidate& b) { return a.n > b.n; });

    QList<PaletteCandidate> chosen;
    for (const PaletteCandidate& candidate : candidates) {
        if (chosen.size() >= count)
            break;
        // True while nothing is chosen, so the most frequent colour is taken whenever count allows
        // one. Later ones are measured against all those chosen, and the result may hold fewer
        // than count.
        const bool farEnough = std::all_of(chosen.begin(), chosen.end(), [&](const PaletteCandidate& c) {
            const double dr = candidate.r - c.r, dg = candidate.g - c.g, db = candidate.b - c.b;
            return std::sqrt(dr * dr + dg * dg + db * db) >= kPaletteMinDistance;
        });
        if (farEnough)
            chosen.append(candidate);
    }
    QList<quint32> result;
    result.reserve(chosen.size());
    for (const PaletteCandidate& c : chosen)
        result.append(quint32(c.r) << 16 | quint32(c.g) << 8 | quint32(c.b));
    return result;
}

std::optional<quint32> ImagePalette::color(const QImage& image, int x, int y)
{
    // Checked first because QImage::copy() fills an area outside the image with transparent pixels
    // instead of failing.
    if (image.isNull() || x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return std::nullopt;
    // Only the one pixel is converted.
    QImage pixel = paletteInSrgb(image.copy(x, y, 1, 1)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixel.isNull() || pixel.width() != 1 || pixel.height() != 1)
        return std::nullopt;
    const uchar* p = pixel.constScanLine(0);
    // Avoids dividing by zero: a fully transparent pixel has zero channels when premultiplied and
    // comes out as 0x000000.
    const int a = p[3] == 0 ? 1 : p[3];
    const auto channel = [a](int value) { return quint32(std::min(value * 255 / a, 255)); };
    return channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
}

QString ImagePalette::hex(quint32 color)
{
    // The mask drops anything above the blue, green and red bytes, and the zero padding keeps six
    // digits: 0xFF0A0B0C gives "#0A0B0C".
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace velmo
