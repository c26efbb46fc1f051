#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusVariant>

namespace velmo {

// The desktop's appearance from the XDG desktop portal's settings (colour scheme, contrast, animations),
// followed through its SettingChanged signal. Reduce transparency is on unless a compositing manager runs that
// blurs behind windows on request (KWin's blur-behind property); X11 has no common blur, and an unblurred tint
// leaves text unreadable over a busy desktop. Without a portal every value is the desktop default. GUI thread.
class PortalDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QObject* parent = nullptr);

    std::optional<ColorScheme> colorScheme() const override { return m_scheme; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_contrast; }
    bool reduceTransparency() const override;
    bool compositing() const override;
    bool requestBlurBehind(QWindow* window) const override;

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    // Whether the window manager lists the blur-behind property among those it supports.
    bool blurOffered() const;
    void take(const QString& group, const QString& key, const QVariant& value);

    std::optional<ColorScheme> m_scheme;
    bool m_reduceMotion = false;
    bool m_contrast = false;
};

} // namespace velmo
