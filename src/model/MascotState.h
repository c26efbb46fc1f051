#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The states in which the program tells the mascot what happened; stored as the case names.
enum class MascotState { idle, blink, pressed, captured, copied, pasting, paused, attention };

namespace MascotStates {
    inline constexpr std::array<MascotState, 8> all { MascotState::idle, MascotState::blink, MascotState::pressed,
        MascotState::captured, MascotState::copied, MascotState::pasting, MascotState::paused, MascotState::attention };

    QString rawValue(MascotState state);
    // Nothing for any text that is not exactly one of the stored names.
    std::optional<MascotState> fromRawValue(const QString& raw);
    // The words the mascot's accessible label speaks.
    QString spokenWords(MascotState state);
    // Idle, paused and attention: the states the mascot stays in.
    bool isResting(MascotState state);
} // namespace MascotStates

} // namespace velmo
