#pragma once

#include "platform/SoundPlayer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QSoundEffect;

namespace velmo {

// Plays "<name>.wav" files from a list of sound folders (the first folder that has the file wins)
// through QSoundEffect, one loaded effect per name. GUI thread only.
class QtSoundPlayer : public SoundPlayer {
public:
    explicit QtSoundPlayer(QStringList folders = defaultFolders(QString()));
    ~QtSoundPlayer() override;

    // The "sounds" folders: $XDG_DATA_HOME/Velmo, then share/Velmo beside the program's folder (the running
    // program's when empty), then the other data locations (/usr/share/Velmo, ...).
    static QStringList defaultFolders(const QString& programFolder = QString());

    QStringList soundNames() const override;
    bool play(const QString& name, float volume) override;
    // Every effect asked for has finished loading (or failed to): its loader thread is idle.
    bool settled() const;

private:
    QString fileFor(const QString& name) const;

    QStringList m_folders;
    QHash<QString, std::shared_ptr<QSoundEffect>> m_effects;
};

} // namespace velmo
