/*
 * Watches key presses as an event filter and turns two chords into signals. A matched press is
 * consumed; everything else goes on to its receiver.
 */
#include "shell/MainMenuKeys.h"

#include <QKeyEvent>

namespace velmo {

MainMenuKeys::MainMenuKeys(QObject* parent)
    : QObject(parent)
{
}

bool MainMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach the window first: one look there is enough.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The mask drops modifiers such as the keypad's. The comparisons below are exact, so
        // Ctrl+Shift+Q does not quit.
        const Qt::KeyboardModifiers mods
            = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Holding the keys asks once: the repeats fail this test and pass through as ordinary key
        // events.
        if (key->key() == Qt::Key_Q && mods == Qt::ControlModifier && !key->isAutoRepeat()) {
            Q_EMIT quitRequested();
            return true;
        }
        if (key->key() == Qt::Key_Comma && mods == Qt::ControlModifier && !key->isAutoRepeat()) {
            Q_EMIT settingsRequested();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
