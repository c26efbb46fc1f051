#include "shell/MainMenuKeys.h"

#include <QKeyEvent>

namespace velmo {

MainMenuKeys::MainMenuKeys(std::function<void()> quit, std::function<void()> settings, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
    , m_settings(std::move(settings))
{
}

bool MainMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Key events reach the window first: one look there is enough.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods
            = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_Q && mods == Qt::ControlModifier && !key->isAutoRepeat()) {
            if (m_quit)
                m_quit();
            return true;
        }
        if (key->key() == Qt::Key_Comma && mods == Qt::ControlModifier && !key->isAutoRepeat() && m_settings) {
            m_settings();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmo
