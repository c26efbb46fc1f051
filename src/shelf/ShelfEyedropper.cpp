/*
 * Runs a screen pick from the button to the stored colour. pick() leaves a continuation that runs
 * once the picker's reply is ready: it resets the button first, then keeps the colour or shows the
 * failure text. An outcome with neither a colour nor a failure ends there. keep() copies before it
 * stores, and a copy that fails stops the rest.
 */
#include "shelf/ShelfEyedropper.h"

#include "app/model/CaptureRoad.h"
#include "app/model/CopyPaste.h"
#include "app/model/MessageLine.h"
#include "model/ClipboardPayload.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "shelf/ItemPreview.h"
#include "theme/VelmoButton.h"

namespace velmo {

ShelfEyedropper::ShelfEyedropper(CopyPaste& paste, CaptureRoad& capture, MessageLine& line, ScreenPicker* picker,
    VelmoButton* button, QObject* parent)
    : QObject(parent)
    , m_paste(paste)
    , m_capture(capture)
    , m_line(line)
    , m_picker(picker)
    , m_button(button)
{
}

bool ShelfEyedropper::isPicking() const { return m_picker && m_picker->isActive(); }

void ShelfEyedropper::pick()
{
    if (!m_picker || m_picker->isActive())
        return;
    // Sent before the picker starts, so directly connected listeners have already run when it
    // does.
    Q_EMIT pickStarting();
    if (m_button) {
        m_button->setSelected(true);
        m_button->update();
    }
    whenReady(m_picker->start(), this, [this](const ScreenPicker::Outcome& outcome) {
        ended();
        if (outcome.colour)
            keep(*outcome.colour);
        else if (outcome.failed)
            failed();
    });
}

void ShelfEyedropper::keep(quint32 colour)
{
    // The mask drops the top byte and the padding keeps leading zeros: 0xFF0A1B2C becomes
    // "#0A1B2C", where an unpadded number would give "#A1B2C".
    const QString text = QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
    if (!m_paste.copyTextKeepingShelf(text))
        return;
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    // Confirmed once the history has the item; a refusal is reported by the model.
    whenReady(m_capture.store(payload, QStringLiteral("Velmo Colours"), QStringLiteral("app.velmo.colours"), false),
        this, [this, text](bool stored) {
            if (!stored)
                return;
            m_line.setMessage(QStringLiteral("Copied ") + text + QStringLiteral(" · saved to the shelf"));
            Q_EMIT reloadRequested();
        });
}

void ShelfEyedropper::ended()
{
    // The guarded pointer turns null if the button was destroyed during the pick.
    if (m_button) {
        m_button->setSelected(false);
        m_button->update();
    }
    Q_EMIT pickEnded();
}

void ShelfEyedropper::failed()
{
    if (m_button) {
        m_button->setSelected(false);
        m_button->update();
    }
    m_line.setMessage(PlatformTexts::screenCaptureFailed());
    Q_EMIT reloadRequested();
}

} // namespace velmo
