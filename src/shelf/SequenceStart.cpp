#include "shelf/SequenceStart.h"

#include "app/AppModel.h"
#include "platform/AccessibilityTrust.h"

#include <QPointer>

namespace velmo::SequenceStart {

Outcome start(AppModel& model, AccessibilityTrust& trust, const QList<Clip>& items, std::function<void()> armed)
{
    if (items.size() < 2)
        return Outcome::tooFew;
    if (!trust.isTrusted()) {
        model.paste().setSequenceWanted(true);
        return Outcome::needsTrust;
    }
    QPointer<AppModel> guard(&model);
    model.paste().startStack(items, [guard, armed = std::move(armed)](bool started) {
        // A stack that did not start was reported in the model's message line.
        if (!started || !guard)
            return;
        guard->paste().setSequenceWanted(false);
        if (armed)
            armed();
    });
    return Outcome::starting;
}

} // namespace velmo::SequenceStart
