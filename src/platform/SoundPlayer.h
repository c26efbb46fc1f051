#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Plays the program's short notice sounds by name. Used on the GUI thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Names of the sounds that can be played.
    virtual QStringList soundNames() const = 0;
    // Plays the named sound at `volume` (0 silent, 1 full), restarting it from the beginning when it is
    // still playing. False, and nothing plays, when no sound has that name.
    virtual bool play(const QString& name, float volume) = 0;
};

} // namespace velmo
