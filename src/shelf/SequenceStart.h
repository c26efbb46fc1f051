#pragma once

#include "model/Clip.h"

#include <QFuture>
#include <QList>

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
        starting, // the model reads the items; `armed` finishes once the stack is armed
    };

    struct Start {
        Outcome outcome;
        // Finishes when the stack is armed (the shelf hides and gives focus back to the previous application);
        // ends cancelled when it is not.
        QFuture<void> armed;
    };

    Start start(CopyPaste& paste, AccessibilityTrust& trust, const QList<Clip>& items);
} // namespace SequenceStart

} // namespace velmo
