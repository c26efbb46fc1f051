/*
 * Defines the mascot's states and translates them to and from text. One string per state is meant
 * for storage and can be read back; the spoken words are for display only, since two states share
 * the same words. Reading back compares the text with the stored string of each listed state, so
 * the two directions cannot drift apart.
 */
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace velmo {

// The states in which events are reported to the mascot, with their stored strings and spoken words.
enum class MascotState { Idle, Blink, Pressed, Captured, Copied, Pasting, Paused, Attention };

namespace MascotStates {
    // A new state must be added to this list too, or fromStored() will not find it. The list is
    // built once, on the first call, and the returned reference stays valid afterwards.
    inline const QList<MascotState>& all()
    {
        static const QList<MascotState> states { MascotState::Idle, MascotState::Blink, MascotState::Pressed,
            MascotState::Captured, MascotState::Copied, MascotState::Pasting, MascotState::Paused,
            MascotState::Attention };
        return states;
    }

    inline QString stored(MascotState state)
    {
        // Without a default case the compiler can warn when a new state is not handled; the empty
        // string below is reached only by a value outside the enum.
        switch (state) {
        case MascotState::Idle:
            return QStringLiteral("idle");
        case MascotState::Blink:
            return QStringLiteral("blink");
        case MascotState::Pressed:
            return QStringLiteral("pressed");
        case MascotState::Captured:
            return QStringLiteral("captured");
        case MascotState::Copied:
            return QStringLiteral("copied");
        case MascotState::Pasting:
            return QStringLiteral("pasting");
        case MascotState::Paused:
            return QStringLiteral("paused");
        case MascotState::Attention:
            return QStringLiteral("attention");
        }
        return QString();
    }

    // Exact stored strings only ("Idle" is not a state).
    inline std::optional<MascotState> fromStored(const QString& text)
    {
        for (MascotState s : all())
            if (stored(s) == text)
                return s;
        return std::nullopt;
    }

    // Idle and Blink both read "Ready", so the words cannot be turned back into a state.
    inline QString words(MascotState state)
    {
        switch (state) {
        case MascotState::Idle:
        case MascotState::Blink:
            return QStringLiteral("Ready");
        case MascotState::Pressed:
            return QStringLiteral("Pressed");
        case MascotState::Captured:
            return QStringLiteral("Saved to history");
        case MascotState::Copied:
            return QStringLiteral("Clipboard ready");
        case MascotState::Pasting:
            return QStringLiteral("Paste requested");
        case MascotState::Paused:
            return QStringLiteral("History paused");
        case MascotState::Attention:
            return QStringLiteral("Needs attention");
        }
        return QString();
    }

    // Blink is not a resting state, although it shares its words with Idle.
    inline bool isResting(MascotState state)
    {
        return state == MascotState::Idle || state == MascotState::Paused || state == MascotState::Attention;
    }
} // namespace MascotStates

} // namespace velmo
