#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <optional>

class QWidget;

namespace velmo {

class DesktopAppearance;
class SettingsStore;

// The appearance switch: applies the stored "appearance" choice ("system", "light", "dark", "night"), tells
// drawing code whether night is on, and follows the desktop's colour scheme while the choice is "system".
// Accessibility choices are read from the desktop at the moment of use. One per process; GUI thread.
class VelmoTheme final : public QObject {
    Q_OBJECT
public:
    enum class Appearance { System, Light, Dark };

    // The process-wide switch.
    static VelmoTheme& shared();

    // The desktop whose scheme "system" follows and whose accessibility choices are read; may be null.
    static void setDesktop(DesktopAppearance* desktop);
    // Where "lightGlass" is read; may be null (clear glass).
    static void setSettings(const SettingsStore* settings);

    static void apply(const QString& appearance);
    static bool night();
    static Appearance appearance();
    // Whether the application is shown dark (night included).
    static bool isDark();
    // The light look uses clear glass unless "lightGlass" is exactly "frosted".
    static bool clearLight();

    static bool reduceMotion();
    static bool increaseContrast();
    static bool reduceTransparency();
    // Whether a compositing manager blends our translucent windows; without one they are cut to their shape.
    static bool compositing();
    // Asks for the desktop's blur behind a translucent window, where it offers one; false elsewhere.
    static bool blurBehind(QWidget* window);

    // The Qt palette of a look, so that plain Qt widgets inside our windows match.
    static QPalette paletteFor(bool nightOn, bool dark);

Q_SIGNALS:
    // After every apply and every change of the desktop's appearance that changes what is shown.
    void appearanceChanged();
    // The desktop's accessibility choices changed (reduce motion, contrast, transparency).
    void accessibilityChanged();

private:
    VelmoTheme() = default;
    void desktopChanged();
    void restyle();
    bool systemDark() const;

    QPointer<DesktopAppearance> m_desktop;
    const SettingsStore* m_settings = nullptr;
    bool m_night = false;
    Appearance m_appearance = Appearance::System;
    bool m_lastDark = false;
    bool m_lastContrast = false;
    std::optional<bool> m_desktopPaletteDark;
};

} // namespace velmo
