#pragma once

#include "platform/SoundPlayer.h"

#include <QList>
#include <utility>

namespace velmo::test {

// A sound player that knows a fixed set of names and records what it was asked to play.
class FakeSoundPlayer : public SoundPlayer {
public:
    explicit FakeSoundPlayer(QStringList names = { QStringLiteral("Pop"), QStringLiteral("Glass") })
        : m_names(std::move(names))
    {
    }
    QStringList soundNames() const override { return m_names; }
    bool play(const QString& name, float volume) override
    {
        if (!m_names.contains(name))
            return false;
        played.append({ name, volume });
        return true;
    }

    QList<std::pair<QString, float>> played;

private:
    QStringList m_names;
};

} // namespace velmo::test
