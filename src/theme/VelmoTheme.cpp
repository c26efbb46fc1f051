#include "theme/VelmoTheme.h"

#include "platform/DesktopAppearance.h"
#include "platform/SettingsStore.h"
#include "theme/Colors.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

namespace velmo {

VelmoTheme& VelmoTheme::shared()
{
    static VelmoTheme* theme = new VelmoTheme; // lives for the process
    return *theme;
}

void VelmoTheme::setDesktop(DesktopAppearance* desktop)
{
    auto& t = shared();
    if (t.m_desktop)
        QObject::disconnect(t.m_desktop, nullptr, &t, nullptr);
    t.m_desktop = desktop;
    if (desktop)
        QObject::connect(desktop, &DesktopAppearance::changed, &t, [&t] { t.desktopChanged(); });
    t.desktopChanged();
}

void VelmoTheme::setSettings(const SettingsStore* settings) { shared().m_settings = settings; }

void VelmoTheme::apply(const QString& appearance)
{
    auto& t = shared();
    t.m_night = appearance == QLatin1String("night");
    if (appearance == QLatin1String("system"))
        t.m_appearance = Appearance::System;
    else if (appearance == QLatin1String("light"))
        t.m_appearance = Appearance::Light;
    else
        t.m_appearance = Appearance::Dark; // "dark", "night" and anything unknown
    t.restyle();
}

bool VelmoTheme::night() { return shared().m_night; }
VelmoTheme::Appearance VelmoTheme::appearance() { return shared().m_appearance; }

bool VelmoTheme::isDark()
{
    const auto& t = shared();
    switch (t.m_appearance) {
    case Appearance::Light:
        return false;
    case Appearance::Dark:
        return true;
    case Appearance::System:
        break;
    }
    return t.systemDark();
}

bool VelmoTheme::systemDark() const
{
    if (m_desktop) {
        if (const auto scheme = m_desktop->colorScheme();
            scheme && *scheme != DesktopAppearance::ColorScheme::NoPreference)
            return *scheme == DesktopAppearance::ColorScheme::Dark;
    }
    // No answer from the desktop: the lightness of the palette Qt got from it before we set ours.
    if (m_desktopPaletteDark)
        return *m_desktopPaletteDark;
    if (qApp) {
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
    }
    return false;
}

bool VelmoTheme::clearLight()
{
    const auto* settings = shared().m_settings;
    if (!settings)
        return true;
    return settings->stringValue(QStringLiteral("lightGlass")).value_or(QString()) != QLatin1String("frosted");
}

bool VelmoTheme::reduceMotion()
{
    const auto& d = shared().m_desktop;
    return d && d->reduceMotion();
}

bool VelmoTheme::increaseContrast()
{
    const auto& d = shared().m_desktop;
    return d && d->increaseContrast();
}

bool VelmoTheme::reduceTransparency()
{
    const auto& d = shared().m_desktop;
    return d && d->reduceTransparency();
}

bool VelmoTheme::compositing()
{
    // Without a desktop to ask (tests), windows stay translucent as they are drawn.
    const auto& d = shared().m_desktop;
    return !d || d->compositing();
}

bool VelmoTheme::blurBehind(QWidget* window)
{
    const auto& d = shared().m_desktop;
    if (!d || !window || d->reduceTransparency())
        return false;
    window = window->window();
    window->winId(); // the native window the property goes on
    return d->requestBlurBehind(window->windowHandle());
}

namespace {
    // `color` laid over the opaque `under`.
    QColor themeOpaqueOver(const QColor& color, const QColor& under)
    {
        const qreal a = color.alphaF();
        if (a >= 1)
            return color;
        return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
            float(color.greenF() * a + under.greenF() * (1 - a)), float(color.blueF() * a + under.blueF() * (1 - a)));
    }
} // namespace

QPalette VelmoTheme::paletteFor(bool nightOn, bool dark)
{
    using namespace Colors;
    // Plain Qt widgets draw on their own, not over the shelf's glass: translucent colours of the look are
    // laid over its canvas.
    const QColor canvas = themeOpaqueOver(velmoCanvas().resolve(nightOn, dark), dark ? Qt::black : Qt::white);
    const bool contrast = increaseContrast();
    const auto r = [&](const AdaptiveColor& c) { return themeOpaqueOver(c.resolve(nightOn, dark, contrast), canvas); };
    // Built from the button and window colours, so that the shades the widget style draws frames, headers and
    // scroll bars with (light, midlight, dark, shadow) belong to the same look: a dialog next to the shelf
    // shows no grey chrome of another look around its list.
    QPalette p(r(velmoCard()), r(velmoCanvas()));
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        p.setColor(group, QPalette::Window, r(velmoCanvas()));
        p.setColor(group, QPalette::Base, r(velmoCard()));
        p.setColor(group, QPalette::AlternateBase, r(velmoShelfSolid()));
        p.setColor(group, QPalette::Button, r(velmoCard()));
        p.setColor(group, QPalette::ToolTipBase, r(velmoCard()));
        p.setColor(group, QPalette::Highlight, velmoBlue());
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, r(velmoAccentText()));
        p.setColor(group, QPalette::PlaceholderText, r(velmoTertiary()));
        p.setColor(group, QPalette::Mid, r(velmoLine()));
        const QColor text = group == QPalette::Disabled ? r(velmoTertiary()) : r(velmoInk());
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText })
            p.setColor(group, role, text);
    }
    return p;
}

void VelmoTheme::desktopChanged()
{
    // A change of scheme matters only while following the system; accessibility changes are read at use, but
    // the widgets' palette carries colours that Increase Contrast strengthens.
    if ((m_appearance == Appearance::System && isDark() != m_lastDark) || increaseContrast() != m_lastContrast)
        restyle();
    Q_EMIT accessibilityChanged();
}

void VelmoTheme::restyle()
{
    if (!m_desktopPaletteDark && qApp) {
        const QPalette p = QGuiApplication::palette();
        m_desktopPaletteDark = p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
    }
    m_lastDark = isDark();
    m_lastContrast = increaseContrast();
    if (qobject_cast<QApplication*>(qApp)) {
        // Pass through the opposite look first, so that every widget gets a palette change and resolves its
        // colours again even when the effective look stays the same (dark and night share the dark look).
        QApplication::setPalette(paletteFor(false, !m_lastDark));
        QApplication::setPalette(paletteFor(m_night, m_lastDark));
        QToolTip::setPalette(paletteFor(m_night, m_lastDark));
    }
    Q_EMIT appearanceChanged();
}

} // namespace velmo
