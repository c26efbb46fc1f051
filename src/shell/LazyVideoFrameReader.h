#pragma once

#include "platform/VideoFrameReader.h"

#include <QStringList>
#include <memory>

namespace velmo {

// The video frame reader, loaded from the media module the first time a video's picture is wanted, so that
// the video libraries stay out of the start-up. Without the module videos have no picture. GUI thread.
class LazyVideoFrameReader final : public VideoFrameReader {
public:
    explicit LazyVideoFrameReader(QStringList modulePaths);
    ~LazyVideoFrameReader() override;

    QFuture<std::optional<QByteArray>> firstFrame(const QString& path, int maxSide) override;

private:
    QStringList m_paths;
    std::unique_ptr<VideoFrameReader> m_reader;
    bool m_tried = false;
};

} // namespace velmo
