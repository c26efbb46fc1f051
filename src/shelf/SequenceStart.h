#pragma once

#include "model/Clip.h"

#include <QList>
#include <functional>

namespace velmo {

class AccessibilityTrust;
class CopyPaste;

// Starts paste in sequence for chosen items: with two or more items and the trust to watch and post keys,
// the model reads the items and arms the paste stack, and the shelf hides so that the user is back in the
// previous application, where each Ctrl+V pastes the next item. Without trust the model wants the sequence
// and the caller explains what is missing instead. GUI thread.
namespace SequenceStart {
    enum class Outcome {
        tooFew, // fewer than two items: nothing happens
        needsTrust, // not trusted: the model wants the sequence; the shelf is to reload and explain the permission
        starting, // the model reads the items; `armed` runs once the stack is armed
    };

    // `armed` runs at most once, when the stack is armed: the shelf hides and gives focus back to the previous
    // application.
    Outcome start(CopyPaste& paste, AccessibilityTrust& trust, const QList<Clip>& items, std::function<void()> armed);
} // namespace SequenceStart

} // namespace velmo
