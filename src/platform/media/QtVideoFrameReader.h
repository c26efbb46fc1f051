#pragma once

#include "platform/VideoFrameReader.h"

#include <chrono>

namespace velmo {

// First frames through QtMultimedia: a muted player with a video sink, started on the GUI thread; the frame
// arrives on the backend's thread, where it is turned into an image, rotated upright and scaled. A decode that
// takes longer than the time-out is abandoned (the player is torn down on the GUI thread). GUI thread.
class QtVideoFrameReader final : public VideoFrameReader {
public:
    explicit QtVideoFrameReader(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int maxSide) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace velmo
