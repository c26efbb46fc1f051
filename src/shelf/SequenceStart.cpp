#include "shelf/SequenceStart.h"

#include "app/model/CopyPaste.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"

namespace velmo::SequenceStart {

Outcome start(CopyPaste& paste, AccessibilityTrust& trust, const QList<Clip>& items, std::function<void()> armed)
{
    if (items.size() < 2)
        return Outcome::tooFew;
    if (!trust.isTrusted()) {
        paste.setSequenceWanted(true);
        return Outcome::needsTrust;
    }
    whenReady(paste.startStack(items), &paste, [&paste, armed = std::move(armed)](bool started) {
        // A stack that did not start was reported in the model's message line.
        if (!started)
            return;
        paste.setSequenceWanted(false);
        if (armed)
            armed();
    });
    return Outcome::starting;
}

} // namespace velmo::SequenceStart
