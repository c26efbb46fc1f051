#pragma once

#include <QObject>
#include <optional>

class QWindow;

namespace velmo {

// What the desktop says about how things should look: its colour scheme and the accessibility choices
// (reduce motion, increase contrast, reduce transparency). Values are current at the moment they are read;
// changed() is emitted whenever any of them changes. GUI thread.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { NoPreference, Dark, Light };

    using QObject::QObject;
    ~DesktopAppearance() override = default;

    // The desktop's colour scheme, or nothing when the desktop does not say (no portal answered).
    virtual std::optional<ColorScheme> colorScheme() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual bool increaseContrast() const = 0;
    // On when translucent surfaces would be hard to read or show black: no compositing manager, or one that
    // cannot blur what lies behind a window.
    virtual bool reduceTransparency() const = 0;
    // Whether a compositing manager blends windows with what lies behind them. Without one translucent
    // pixels show black, so rounded windows are cut to their outline.
    virtual bool compositing() const { return !reduceTransparency(); }
    // Asks the compositing manager to blur what lies behind the window; false where it offers no such blur.
    virtual bool requestBlurBehind(QWindow* window) const
    {
        Q_UNUSED(window);
        return false;
    }

Q_SIGNALS:
    void changed();
};

} // namespace velmo
