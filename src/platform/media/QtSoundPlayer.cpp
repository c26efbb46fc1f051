/*
 * Finds sounds by name in an ordered list of folders and plays them through cached effects. play()
 * resolves the name with fileFor() on each call and keeps one effect per name in m_effects.
 * settled() inspects that same cache, while soundNames() reads the folders afresh.
 */
#include "platform/media/QtSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace velmo {

QtSoundPlayer::QtSoundPlayer(QStringList folders)
    : m_folders(std::move(folders))
{
}

QtSoundPlayer::~QtSoundPlayer() = default;

QStringList QtSoundPlayer::defaultFolders(const QString& programFolder)
{
    QStringList folders;
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The user's own data folder first, so that a sound put there replaces the program's.
    if (!data.isEmpty())
        folders.append(QDir(data.first()).filePath(QStringLiteral("Velmo/sounds")));
    // Beside the program: bin/../share/Velmo/sounds, in the build tree as under any install prefix.
    const QString program = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    if (!program.isEmpty())
        folders.append(QDir::cleanPath(program + QStringLiteral("/../share/Velmo/sounds")));
    // The first data location already leads the list, so this starts at 1.
    for (qsizetype i = 1; i < data.size(); ++i)
        folders.append(QDir(data.at(i)).filePath(QStringLiteral("Velmo/sounds")));
    // The first of two equal entries stays, so the order of precedence holds: a program in
    // /usr/bin already added /usr/share/Velmo/sounds above.
    folders.removeDuplicates();
    return folders;
}

QString QtSoundPlayer::fileFor(const QString& name) const
{
    // A name is a bare file stem; anything that could leave the folder is no sound.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    for (const QString& folder : m_folders) {
        const QFileInfo info(QDir(folder).filePath(name + QStringLiteral(".wav")));
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return {};
}

QStringList QtSoundPlayer::soundNames() const
{
    QStringList names;
    // A name found in several folders is listed once. Only the last suffix is cut: "a.b.wav" gives
    // "a.b", which fileFor() turns back into the same file name.
    for (const QString& folder : m_folders)
        for (const QFileInfo& info :
            QDir(folder).entryInfoList({ QStringLiteral("*.wav") }, QDir::Files | QDir::Readable))
            if (!names.contains(info.completeBaseName()))
                names.append(info.completeBaseName());
    std::sort(names.begin(), names.end());
    return names;
}

bool QtSoundPlayer::play(const QString& name, float volume)
{
    const QString file = fileFor(name);
    if (file.isEmpty())
        return false;
    // A new name gets an empty pointer here; the reference lets the assignment below land in the
    // cache.
    auto& effect = m_effects[name];
    // The name can resolve to another file than last time, when one was added to an earlier folder
    // or removed.
    if (!effect || effect->source() != QUrl::fromLocalFile(file)) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->setVolume(std::clamp(volume, 0.0f, 1.0f));
    // A sound still playing starts over instead of running on.
    effect->stop();
    effect->play();
    // True means that a file was found and playback asked for; loading it can still fail later.
    return true;
}

bool QtSoundPlayer::settled() const
{
    return std::all_of(m_effects.cbegin(), m_effects.cend(), [](const std::shared_ptr<QSoundEffect>& effect) {
        return effect->status() == QSoundEffect::Ready || effect->status() == QSoundEffect::Error;
    });
}

} // namespace velmo
