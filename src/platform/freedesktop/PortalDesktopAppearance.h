#pragma once

#include "platform/Compositor.h"
#include "platform/DesktopAppearance.h"

#include <QDBusMessage>
#include <QSet>
#include <QTimer>

namespace velmo {

// The desktop's appearance from the XDG desktop portal's settings (colour scheme, contrast, animations),
// followed through its SettingChanged signal. Reduce transparency is on unless a compositing manager runs that
// blurs behind windows on request (asked of the compositor given); X11 has no common blur, and an unblurred tint
// leaves text unreadable over a busy desktop. Without a portal every value is the desktop default. The portal is
// asked without waiting (it may have to be started first): its answers arrive as changes. A value is current as
// soon as the portal's message is read; since every window draws again on an announced change, changes that come
// in a burst (a desktop that sends many a second) are announced at most once a frame, the last of them included.
// GUI thread.
class PortalDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(const Compositor& compositor, QObject* parent = nullptr);

    std::optional<ColorScheme> colorScheme() const override { return m_scheme; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_contrast; }
    bool reduceTransparency() const override;
    bool compositing() const override;
    bool requestBlurBehind(QWindow* window) const override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void take(const QString& group, const QString& key, const QVariant& value);
    // Asks the portal for one setting (the older Read method where ReadOne is unknown).
    void ask(const QString& group, const QString& key, bool older);

    // Announces a change at once when none was announced within the last frame, else at the frame's end.
    void announce();

    const Compositor& m_compositor;
    QTimer m_frame;
    bool m_unannounced = false;
    std::optional<ColorScheme> m_scheme;
    bool m_reduceMotion = false;
    bool m_contrast = false;
    // The settings whose change the portal announced: an answer to the first question is older than that.
    QSet<QString> m_announced;
};

} // namespace velmo
