/*
 * Scales a screen image to the fixed width, turns away one that is all one colour, and encodes the
 * rest as JPEG in memory. A null image, a height that rounds to zero and a failed encoding also
 * give none.
 */
#include "web/SnapshotPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <cmath>

namespace velmo {

std::optional<QByteArray> SnapshotPicture::jpeg(const QImage& screen)
{
    if (screen.isNull() || screen.width() == 0)
        return std::nullopt;
    // Keeps the proportions: 1280 by 800 becomes 720 by 450, while 2000 by 1 gives 0.36, rounds to
    // 0 and is refused.
    const long height = std::lround(double(screen.height()) * width / screen.width());
    if (height <= 0)
        return std::nullopt;
    QImage scaled = screen.convertToFormat(QImage::Format_RGB32)
                        .scaled(width, int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(1.0);
    if (scaled.isNull() || isBlank(scaled))
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(scaled))
        return std::nullopt;
    return data;
}

bool SnapshotPicture::isBlank(const QImage& picture)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return true;
    const QColor reference = picture.pixelColor(0, 0);
    // At least 1, so that a small picture still moves the loops on; 720 by 450 is sampled every 30
    // columns and 28 rows.
    const int columnStep = std::max(1, picture.width() / 24);
    const int rowStep = std::max(1, picture.height() / 16);
    for (int y = 0; y < picture.height(); y += rowStep) {
        for (int x = 0; x < picture.width(); x += columnStep) {
            const QColor sample = picture.pixelColor(x, y);
            // The three channels are summed: white against 250, 250, 250 differs by about 0.059
            // and passes as the same, against 249, 249, 249 by about 0.071 and does not.
            const double difference = std::abs(sample.redF() - reference.redF())
                + std::abs(sample.greenF() - reference.greenF()) + std::abs(sample.blueF() - reference.blueF());
            if (difference > blankThreshold)
                return false;
        }
    }
    return true;
}

} // namespace velmo
