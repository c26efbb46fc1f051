#include "shell/LazySoundPlayer.h"

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcSounds, "app.velmo.shell.sounds")
    constexpr char kModuleName[] = "libvelmo_sounds.so";
    using Create = SoundPlayer* (*)();
} // namespace

LazySoundPlayer::LazySoundPlayer(QStringList modulePaths)
    : m_paths(std::move(modulePaths))
{
}

LazySoundPlayer::~LazySoundPlayer() = default;

QStringList LazySoundPlayer::defaultModulePaths(const QString& programFolder)
{
    return { programFolder + QLatin1Char('/') + QLatin1String(kModuleName),
        programFolder + QStringLiteral("/" VELMO_MODULE_DIR "/") + QLatin1String(kModuleName) };
}

SoundPlayer* LazySoundPlayer::player() const
{
    if (m_tried)
        return m_player.get();
    m_tried = true;
    for (const QString& path : m_paths) {
        if (!QFileInfo(path).isFile())
            continue;
        // The module stays loaded for the life of the process: its player and its libraries live on.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        auto create = reinterpret_cast<Create>(library.resolve("velmo_create_sound_player"));
        if (!create) {
            qCWarning(lcSounds) << "the sound module cannot be loaded:" << library.errorString();
            continue;
        }
        m_player.reset(create());
        return m_player.get();
    }
    qCInfo(lcSounds) << "no sound module: sounds stay silent";
    return nullptr;
}

QStringList LazySoundPlayer::soundNames() const
{
    SoundPlayer* sounds = player();
    return sounds ? sounds->soundNames() : QStringList();
}

bool LazySoundPlayer::play(const QString& name, float volume)
{
    SoundPlayer* sounds = player();
    return sounds && sounds->play(name, volume);
}

} // namespace velmo
