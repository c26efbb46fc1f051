/*
 * Gives each step of the guide its heading and the sentence under it. Both functions depend on the
 * step alone, and OnboardingView asks for them each time it builds a page. Some texts come from
 * PlatformTexts, the rest are written here.
 */
#include "onboarding/OnboardingStep.h"

#include "platform/PlatformTexts.h"

namespace velmo::Onboarding {

// The switch has no default, so a compiler that checks enum switches can point out a step added
// without a title.
QString title(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("Meet Velmo");
    case OnboardingStep::shortcut:
        return QStringLiteral("Open it from anywhere");
    case OnboardingStep::sequence:
        return QStringLiteral("Paste a whole list");
    case OnboardingStep::permissions:
        return PlatformTexts::keyAccessStepTitle();
    case OnboardingStep::preferences:
        return QStringLiteral("Make it yours");
    case OnboardingStep::privacy:
        return QStringLiteral("Private by default");
    case OnboardingStep::ready:
        return QStringLiteral("You’re all set");
    }
    // Reached only by a value outside the enum, which gets an empty title.
    return {};
}

// Built like title(): a new step needs a case in both, or its page has an empty line here.
QString subtitle(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return PlatformTexts::onboardingWelcomeSubtitle();
    case OnboardingStep::shortcut:
        return QStringLiteral("Press your shortcut in any app and Velmo comes up.");
    case OnboardingStep::sequence:
        return PlatformTexts::onboardingSequenceSubtitle();
    case OnboardingStep::permissions:
        return QStringLiteral("So Velmo can paste for you, run Paste in Sequence and expand text shortcuts like ;sig.");
    case OnboardingStep::preferences:
        return QStringLiteral("A few choices to start with. Everything else lives in Settings.");
    case OnboardingStep::privacy:
        return PlatformTexts::onboardingPrivacySubtitle();
    case OnboardingStep::ready:
        return QStringLiteral("Copy as usual, then press your shortcut to bring it back.");
    }
    return {};
}

} // namespace velmo::Onboarding
