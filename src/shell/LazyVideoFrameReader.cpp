/*
 * Forwards first-frame requests to a reader created from a module on the first call. The attempt
 * is made once, and its result serves the later calls.
 */
#include "shell/LazyVideoFrameReader.h"

#include "shell/MediaModule.h"

namespace velmo {

namespace {
    using CreateVideoFrameReader = VideoFrameReader* (*)();
} // namespace

LazyVideoFrameReader::LazyVideoFrameReader(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

LazyVideoFrameReader::~LazyVideoFrameReader() = default;

QFuture<std::optional<QByteArray>> LazyVideoFrameReader::firstFrame(const QString& path, int maxSide)
{
    if (!m_tried) {
        // Set before the load, so a missing module is searched for, and logged, once.
        m_tried = true;
        if (const auto create = reinterpret_cast<CreateVideoFrameReader>(
                MediaModule::resolve(m_paths, "velmo_create_video_frame_reader")))
            m_reader.reset(create());
    }
    // The empty answer is already finished, so a caller waits for nothing.
    if (!m_reader)
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    return m_reader->firstFrame(path, maxSide);
}

} // namespace velmo
