/*
 * Maps mascot states to their stored names and back, gives the words spoken for them, and tells
 * which ones are resting. fromRawValue() has no table of its own but searches `all` through
 * rawValue(), so one list of names serves both directions.
 */
#include "model/MascotState.h"

namespace velmo::MascotStates {

QString rawValue(MascotState state)
{
    // Without a default case, a compiler that warns about unhandled enumerators points here when a
    // state is added.
    switch (state) {
    case MascotState::idle:
        return QStringLiteral("idle");
    case MascotState::blink:
        return QStringLiteral("blink");
    case MascotState::pressed:
        return QStringLiteral("pressed");
    case MascotState::captured:
        return QStringLiteral("captured");
    case MascotState::copied:
        return QStringLiteral("copied");
    case MascotState::pasting:
        return QStringLiteral("pasting");
    case MascotState::paused:
        return QStringLiteral("paused");
    case MascotState::attention:
        return QStringLiteral("attention");
    }
    return {};
}

std::optional<MascotState> fromRawValue(const QString& raw)
{
    // A state left out of `all` could be written but not read back.
    for (MascotState state : all)
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

QString spokenWords(MascotState state)
{
    switch (state) {
    // Idle and blink share their words, so a blink leaves the spoken label unchanged.
    case MascotState::idle:
    case MascotState::blink:
        return QStringLiteral("Ready");
    case MascotState::pressed:
        return QStringLiteral("Pressed");
    case MascotState::captured:
        return QStringLiteral("Saved to history");
    case MascotState::copied:
        return QStringLiteral("Clipboard ready");
    case MascotState::pasting:
        return QStringLiteral("Paste requested");
    case MascotState::paused:
        return QStringLiteral("History paused");
    case MascotState::attention:
        return QStringLiteral("Needs attention");
    }
    return {};
}

bool isResting(MascotState state)
{
    return state == MascotState::idle || state == MascotState::paused || state == MascotState::attention;
}

} // namespace velmo::MascotStates
