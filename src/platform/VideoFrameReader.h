#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

namespace velmo {

// Reads the first frame of a video file as an upright PNG that fits a square box. The answer comes through
// the future on the caller's thread's terms; a file that cannot be read, or that takes too long, gives none.
class VideoFrameReader {
public:
    virtual ~VideoFrameReader() = default;
    virtual QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int maxSide) = 0;
};

} // namespace velmo
