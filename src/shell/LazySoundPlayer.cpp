/*
 * Forwards sound requests to a player created from a module on first use. Both public calls go
 * through player(), which tries the load once and keeps the result, null included.
 */
#include "shell/LazySoundPlayer.h"

#include "shell/MediaModule.h"

namespace velmo {

namespace {
    using CreateSoundPlayer = SoundPlayer* (*)();
} // namespace

LazySoundPlayer::LazySoundPlayer(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

LazySoundPlayer::~LazySoundPlayer() = default;

// Const because soundNames() is; the members that remember the load are mutable for that reason.
SoundPlayer* LazySoundPlayer::player() const
{
    if (m_tried)
        return m_player.get();
    m_tried = true;
    if (const auto create
        = reinterpret_cast<CreateSoundPlayer>(MediaModule::resolve(m_paths, "velmo_create_sound_player")))
        m_player.reset(create());
    return m_player.get();
}

QStringList LazySoundPlayer::soundNames() const
{
    // Merely listing the names already loads the module.
    SoundPlayer* sounds = player();
    return sounds ? sounds->soundNames() : QStringList();
}

bool LazySoundPlayer::play(const QString& name, float volume)
{
    SoundPlayer* sounds = player();
    return sounds && sounds->play(name, volume);
}

} // namespace velmo
