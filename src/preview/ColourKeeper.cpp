/*
 * Sends one colour's text down two paths in a fixed order, clipboard first and history second, so
 * a failed copy returns before the history is touched.
 */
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

std::optional<QFuture<bool>> ColourKeeper::keep(quint32 colour)
{
    const QString text = ImagePalette::hex(colour);
    if (!m_model.paste().copyTextKeepingShelf(text))
        return std::nullopt;
    // The history item carries the same seven characters as the clipboard, as one representation
    // in UTF-8.
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    return m_model.capture().store(payload, sourceName, sourceID, false);
}

} // namespace velmo
