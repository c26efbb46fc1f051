/*
 * Opens video players through a creation function looked up in a module on the first call. The
 * function is kept, not a player, so each open() asks for a new one.
 */
#include "shell/LazyVideoPlayerFactory.h"

#include "shell/MediaModule.h"

namespace velmo {

LazyVideoPlayerFactory::LazyVideoPlayerFactory(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

std::unique_ptr<VideoPlayer> LazyVideoPlayerFactory::open(const QString& path)
{
    if (!m_tried) {
        m_tried = true;
        m_create = reinterpret_cast<Create>(MediaModule::resolve(m_paths, "velmo_create_video_player"));
    }
    if (!m_create)
        return nullptr;
    // The caller owns the player; a null from the module becomes an empty pointer.
    return std::unique_ptr<VideoPlayer>(m_create(path));
}

} // namespace velmo
