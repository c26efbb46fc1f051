#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The seven steps of the onboarding guide, in the order they are shown.
enum class OnboardingStep {
    welcome = 0,
    shortcut = 1,
    sequence = 2,
    permissions = 3,
    preferences = 4,
    privacy = 5,
    ready = 6
};

namespace Onboarding {
    // Every step in order; positions, counts and neighbours are computed on this list.
    inline constexpr std::array<OnboardingStep, 7> steps { OnboardingStep::welcome, OnboardingStep::shortcut,
        OnboardingStep::sequence, OnboardingStep::permissions, OnboardingStep::preferences, OnboardingStep::privacy,
        OnboardingStep::ready };

    // The step with that number, or nothing outside 0 to 6.
    inline std::optional<OnboardingStep> stepFromRaw(int raw)
    {
        if (raw < 0 || raw >= int(steps.size()))
            return std::nullopt;
        return steps[std::size_t(raw)];
    }

    QString title(OnboardingStep step);
    QString subtitle(OnboardingStep step);
} // namespace Onboarding

} // namespace velmo
