/*
 * Forwards to one QSystemTrayIcon, owned through Qt's parent link, and turns its activations into
 * clicked() with the icon's rectangle.
 */
#include "shell/StatusItem.h"

#include <QIcon>
#include <QSystemTrayIcon>

namespace velmo {

StatusItem::StatusItem(QObject* parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
{
    QIcon icon(QStringLiteral(":/velmo/velmo-tray.svg"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-paste-symbolic"));
    // Set after the fallback, so the bundled and the theme icon alike count as a mask the desktop
    // may recolour.
    icon.setIsMask(true);
    m_tray->setIcon(icon);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A middle click matches none of these reasons and emits nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context
            || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked(m_tray->geometry());
    });
}

StatusItem::~StatusItem() = default;

void StatusItem::setToolTip(const QString& text) { m_tray->setToolTip(text); }

void StatusItem::setVisible(bool visible) { m_tray->setVisible(visible); }

bool StatusItem::isVisible() const { return m_tray->isVisible(); }

bool StatusItem::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

} // namespace velmo
