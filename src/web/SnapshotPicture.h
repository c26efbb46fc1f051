#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace velmo {

// The picture a page snapshot becomes: the first screenful scaled to 720 pixels wide and encoded as JPEG
// (quality 82), or none when it is of one flat colour (a page that drew nothing). Pure; any thread.
class SnapshotPicture {
public:
    static constexpr int width = 720;
    static constexpr int quality = 82;
    static constexpr double blankThreshold = 0.06;

    static std::optional<QByteArray> jpeg(const QImage& screen);
    // Every sample (24 across, 16 down) within the threshold of the top-left pixel's colour.
    static bool isBlank(const QImage& picture);
};

} // namespace velmo
