#pragma once

#include "platform/VideoPlayer.h"

#include <QString>
#include <memory>

namespace velmo {

// Makes a player for a movie file. GUI thread.
class VideoPlayerFactory {
public:
    virtual ~VideoPlayerFactory() = default;
    // A player loading the file at `path`; none when no video engine can be had.
    virtual std::unique_ptr<VideoPlayer> open(const QString& path) = 0;
};

} // namespace velmo
