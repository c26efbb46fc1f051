#pragma once

#include "model/Clip.h"

#include <QList>
#include <functional>

namespace velmo {

class AccessibilityTrust;
class AppModel;

// Starts paste in sequence for chosen items: with two or more items and the trust to watch and post keys,
// the model reads the items and arms the paste stack, and the shelf hides so that the user is back in the
// previous application, where each Ctrl+V pastes the next item. Without trust it explains what is missing
// instead. GUI thread.
namespace SequenceStart {
    enum class Outcome {
        tooFew, // fewer than two items: nothing happens
        needsTrust, // not trusted: the model wants the sequence, the shelf reloads and explains the permission
        starting, // the model reads the items; `hide` follows once the stack is armed
    };
    struct Hooks {
        // Brings the missing-permission state of the shelf up to date.
        std::function<void()> reload;
        // Shows the explanation of the missing permissions at the bar's button.
        std::function<void()> explainPermission;
        // Hides the shelf and gives focus back to the previous application.
        std::function<void()> hide;
    };

    Outcome start(AppModel& model, AccessibilityTrust& trust, const QList<Clip>& items, Hooks hooks);
} // namespace SequenceStart

} // namespace velmo
