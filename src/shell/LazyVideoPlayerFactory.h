#pragma once

#include "platform/VideoPlayerFactory.h"

#include <QStringList>

namespace velmo {

// The video player, loaded from the media module the first time a video is played in the bubble, so that the
// video libraries stay out of the start-up. Without the module no video plays. GUI thread.
class LazyVideoPlayerFactory final : public VideoPlayerFactory {
public:
    explicit LazyVideoPlayerFactory(QStringList modulePaths);

    std::unique_ptr<VideoPlayer> open(const QString& path) override;

private:
    using Create = VideoPlayer* (*)(const QString&);
    QStringList m_paths;
    Create m_create = nullptr;
    bool m_tried = false;
};

} // namespace velmo
