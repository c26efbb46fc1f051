/*
 * Checks the names, spoken words and resting flag of the mascot's states. The list of names
 * follows the order of MascotStates::all, so adding or moving a state means changing both
 * together.
 */
#include "model/MascotState.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velmo;

TEST(MascotStateTest, StoredNamesRoundTripInDeclarationOrder)
{
    const QStringList names { QStringLiteral("idle"), QStringLiteral("blink"), QStringLiteral("pressed"),
        QStringLiteral("captured"), QStringLiteral("copied"), QStringLiteral("pasting"), QStringLiteral("paused"),
        QStringLiteral("attention") };
    // A size mismatch must stop the test here, because the loop uses one index for both lists.
    ASSERT_EQ(MascotStates::all.size(), std::size_t(names.size()));
    for (std::size_t i = 0; i < MascotStates::all.size(); ++i) {
        EXPECT_EQ(MascotStates::rawValue(MascotStates::all[i]), names[qsizetype(i)]);
        EXPECT_EQ(MascotStates::fromRawValue(names[qsizetype(i)]), MascotStates::all[i]);
    }
    // Names must match exactly: neither case nor a trailing space is forgiven.
    for (const QString& other : { QStringLiteral("Idle"), QStringLiteral(""), QStringLiteral("idle ") })
        EXPECT_FALSE(MascotStates::fromRawValue(other)) << other.toStdString();
}

TEST(MascotStateTest, SpokenWordsAndRestingStates)
{
    EXPECT_EQ(MascotStates::spokenWords(MascotState::blink), QStringLiteral("Ready"));
    EXPECT_EQ(MascotStates::spokenWords(MascotState::captured), QStringLiteral("Saved to history"));
    EXPECT_EQ(MascotStates::spokenWords(MascotState::attention), QStringLiteral("Needs attention"));
    EXPECT_EQ(MascotStates::spokenWords(MascotState::paused), QStringLiteral("History paused"));
    // Going through the whole list also proves the negative side: a state other than these three
    // must not count as resting.
    for (MascotState state : MascotStates::all)
        EXPECT_EQ(MascotStates::isResting(state),
            state == MascotState::idle || state == MascotState::paused || state == MascotState::attention);
}
