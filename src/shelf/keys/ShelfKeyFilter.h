#pragma once

#include "shelf/keys/ShelfKeyHost.h"
#include "shelf/keys/ShelfKeys.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace velmo {

// The shelf's key monitor: sees every key press and release that reaches the watched windows (the shelf and
// the preview bubble) before any of their widgets, hands presses to the key handling unless something else
// owns the keyboard, swallows what it handles, and reports whether Ctrl alone is held. GUI thread.
class ShelfKeyFilter final : public QObject {
    Q_OBJECT
public:
    ShelfKeyFilter(ShelfKeys& keys, ShelfKeyHost& host, QObject* parent = nullptr);
    ~ShelfKeyFilter() override;

    void watch(QWindow* window);
    void unwatch(QWindow* window);
    // Watches the window of a top-level widget, whenever it has one.
    void watch(QWidget* window);

    // The window is active and its focus widget is an editable text field.
    static bool editsText(const QWidget* window);

Q_SIGNALS:
    // A press was handled (and swallowed): the action is to be carried out.
    void actionChosen(const velmo::ShelfKeyAction& action);
    // With every press or release of a modifier key: whether Ctrl alone is held now.
    void commandChanged(bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watches(const QObject* object) const;

    ShelfKeys& m_keys;
    ShelfKeyHost& m_host;
    QList<QPointer<QWindow>> m_windows;
    QList<QPointer<QWidget>> m_widgets;
};

} // namespace velmo
