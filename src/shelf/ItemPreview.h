#pragma once

#include "model/Clip.h"

#include <QFuture>
#include <QObject>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace velmo {

// What the shelf needs of the preview bubble beside a card. The bubble itself belongs to the preview
// subsystem; the shell hands the shelf a factory for it. GUI thread.
class ItemPreview : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ItemPreview() override = default;

    // Its window is shown (also while it closes).
    virtual bool isVisible() const = 0;
    virtual bool isClosing() const = 0;
    // Its window has the keyboard focus.
    virtual bool isActive() const = 0;
    // The item shown; none before the first show.
    virtual std::optional<Clip> clip() const = 0;
    // Opens the bubble for `clip` beside `anchor` (global coordinates) as a child of `parent`, or refreshes it.
    virtual void show(const Clip& clip, const QRect& anchor, QWidget* parent) = 0;
    // Places the open bubble beside `anchor` again.
    virtual void follow(const QRect& anchor) = 0;
    // Closes an open bubble once; nothing when hidden or already closing.
    virtual void close(bool animated) = 0;
    // Editing the item's text in place: whether it runs, and switching it; a bubble without editing ignores it.
    virtual bool isEditing() const { return false; }
    virtual void setEditing(bool on) { Q_UNUSED(on); }
    // Escape while editing: ends editing, or, where the text was changed, first asks whether to drop the changes.
    virtual void stopEditing() { setEditing(false); }
    // Text is selected in the bubble while it has the keyboard focus.
    virtual bool textSelected() const { return false; }
    // Gives the bubble the keyboard (its text, else its first button), so that Tab walks its buttons and the
    // arrows scroll its text; the shelf gets it back when the bubble closes. A bubble without a window of its
    // own ignores it.
    virtual void takeKeyboard() { }
    // The keyboard is on one of the bubble's buttons.
    virtual bool buttonHasKeyboard() const { return false; }
    // The bubble's own window, whose keys the shelf handles too; none when it has no window of its own.
    virtual QWidget* panelWindow() const { return nullptr; }
    // The eyedropper over the bubble's picture: whether it is on, a pick at the loupe, turning it off, and a
    // nudge of the loupe by whole pixels (y counts rows downwards). A bubble without one keeps the defaults.
    virtual bool isPicking() const { return false; }
    virtual void pickAtPointer() { }
    virtual void setPicking(bool) { }
    virtual void nudgePicker(int, int) { }

Q_SIGNALS:
    // The bubble's window lost the keyboard focus.
    void resignedActive();
};

// The full-screen colour picker: the shelf's eyedropper starts it, and its show and hide cycle asks whether a
// pick runs.
class ScreenPicker {
public:
    // How a pick ended: with the colour 0xRRGGBB taken, without one (Escape), or failed because no screen could
    // be captured or the input could not be taken.
    struct Outcome {
        std::optional<quint32> colour;
        bool failed = false;
    };

    virtual ~ScreenPicker() = default;
    // A pick runs.
    virtual bool isActive() const = 0;
    // Begins a pick; the future answers when it has ended, everything given back. While a pick runs, a start
    // changes nothing and answers a failure at once.
    virtual QFuture<Outcome> start() = 0;
};

} // namespace velmo
