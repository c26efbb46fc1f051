#pragma once

#include <QObject>
#include <optional>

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
    virtual bool reduceTransparency() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace velmo
