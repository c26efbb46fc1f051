#include "shelf/SequenceStart.h"

#include "app/model/CopyPaste.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"

#include <QPromise>
#include <memory>

namespace velmo::SequenceStart {

Start start(CopyPaste& paste, AccessibilityTrust& trust, const QList<Clip>& items)
{
    if (items.size() < 2)
        return { Outcome::tooFew, QFuture<void>() };
    if (!trust.isTrusted()) {
        paste.setSequenceWanted(true);
        return { Outcome::needsTrust, QFuture<void>() };
    }
    // Let go unfinished (the stack did not start), the promise cancels its future.
    auto armed = std::make_shared<QPromise<void>>();
    armed->start();
    whenReady(paste.startStack(items), &paste, [&paste, armed](bool started) {
        // A stack that did not start was reported in the model's message line.
        if (!started)
            return;
        paste.setSequenceWanted(false);
        armed->finish();
    });
    return { Outcome::starting, armed->future() };
}

} // namespace velmo::SequenceStart
