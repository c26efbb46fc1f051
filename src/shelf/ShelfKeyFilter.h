#pragma once

#include "shelf/ShelfKeys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

namespace velmo {

// The shelf's key monitor: sees every key press and release that reaches the watched windows (the shelf and
// the preview bubble) before any of their widgets, hands presses to the key handling unless something else
// owns the keyboard, swallows what it handles, and reports whether Ctrl alone is held. GUI thread.
class ShelfKeyFilter final : public QObject {
    Q_OBJECT
public:
    explicit ShelfKeyFilter(ShelfKeys& keys, QObject* parent = nullptr);
    ~ShelfKeyFilter() override;

    void watch(QWindow* window);
    void unwatch(QWindow* window);
    // Watches the window of a top-level widget, whenever it has one.
    void watch(QWidget* window);

    // True while an editor, an anchored popover or a binding recording owns the keyboard: keys pass.
    std::function<bool()> keyboardTaken;
    // The shelf's state at the moment of a key press.
    std::function<ShelfKeyContext()> context;
    // Carries out a handled key's action.
    std::function<void(const ShelfKeyAction&)> perform;
    // Called with every press or release of a modifier key: whether Ctrl alone is held now.
    std::function<void(bool)> commandChanged;

    // The window is active and its focus widget is an editable text field.
    static bool editsText(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watches(const QObject* object) const;

    ShelfKeys& m_keys;
    QList<QPointer<QWindow>> m_windows;
    QList<QPointer<QWidget>> m_widgets;
};

} // namespace velmo
