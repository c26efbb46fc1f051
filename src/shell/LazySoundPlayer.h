#pragma once

#include "platform/SoundPlayer.h"

#include <QString>
#include <memory>

namespace velmo {

// The program's sound player, loaded from the media module the first time a sound is asked for, so that the
// audio libraries stay out of the start-up. Without the module nothing plays. GUI thread.
class LazySoundPlayer final : public SoundPlayer {
public:
    // `modulePaths`: where the module may be, in order.
    explicit LazySoundPlayer(QStringList modulePaths);
    ~LazySoundPlayer() override;

    QStringList soundNames() const override;
    bool play(const QString& name, float volume) override;

    bool isLoaded() const { return m_player != nullptr; }

private:
    SoundPlayer* player() const;

    QStringList m_paths;
    mutable std::unique_ptr<SoundPlayer> m_player;
    mutable bool m_tried = false;
};

} // namespace velmo
