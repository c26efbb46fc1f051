#include "preview/ColourKeeper.h"

#include "app/model/AppModel.h"
#include "app/model/CaptureRoad.h"
#include "app/model/CopyPaste.h"
#include "model/ClipboardPayload.h"
#include "platform/FutureReply.h"
#include "preview/ImagePalette.h"

namespace velmo {

const QString ColourKeeper::sourceName = QStringLiteral("Velmo Colours");
const QString ColourKeeper::sourceID = QStringLiteral("app.velmo.colours");

ColourKeeper::ColourKeeper(AppModel& model)
    : m_model(model)
{
}

bool ColourKeeper::keep(quint32 colour, QObject* context, std::function<void(bool stored)> stored)
{
    const QString text = ImagePalette::hex(colour);
    if (!m_model.paste().copyTextKeepingShelf(text))
        return false;
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    auto kept = m_model.capture().store(payload, sourceName, sourceID, false);
    whenReady(kept, context, [stored = std::move(stored)](bool ok) {
        if (stored)
            stored(ok);
    });
    return true;
}

} // namespace velmo
