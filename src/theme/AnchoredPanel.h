#pragma once

#include "platform/Scheduler.h"
#include "theme/PopoverKeys.h"
#include "theme/PopoverPlacement.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace velmo {

class AnchoredSurface;
class PointerWatch;

// The program's popover: a borderless panel opened above or below an anchor view, with a rounded tinted
// surface and a short fade. It never takes focus from the window the user works in; Escape (swallowed), a
// click outside it in our windows, and our application losing activation close it. A process-wide count of
// open panels lets the shelf stay open while any popover shows. GUI thread.
class AnchoredPanel final : public QObject {
    Q_OBJECT
public:
    using Edge = PopoverPlacement::Edge;

    explicit AnchoredPanel(QObject* parent = nullptr);
    ~AnchoredPanel() override;

    // Opens (or re-opens and repositions) the panel with `content`, sized by the content's size now.
    // Nothing happens when the anchor is not in a window.
    void show(QWidget* content, QWidget* anchor, Edge edge);
    // The callers' habit: closes an open panel (not one already closing), shows it otherwise.
    void toggle(QWidget* content, QWidget* anchor, Edge edge);
    // Closes with a fade; nothing when not open or already closing.
    void close();

    bool isOpen() const;
    bool isClosing() const { return m_closing; }
    QWidget* window() const;
    AnchoredSurface* surface() const { return m_surface; }
    Edge side() const { return m_side; }
    // Keys typed while this is the top popover go to `keys` first (none: no one); Escape closes the panel when
    // they leave it. `keys` outlives the panel.
    void setKeys(PopoverKeys* keys) { m_keys = keys; }
    // A sheet of controls rather than a popover: shown, it takes the keyboard (its first control has it, Tab
    // walks its controls and not the window below); closed, it gives it back to the anchor's window. Set before
    // the first show.
    void setTakesKeyboard(bool on);

    static int openCount();
    // The tint's alpha now: 0.9, 0.8 at night, 1 under Reduce Transparency.
    static qreal tintAlpha();

Q_SIGNALS:
    // The panel has closed and faded out.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(quint64 generation);
    void appStateChanged();
    void pressedAnywhere();
    void stopPointerWatch();

    AnchoredSurface* m_surface;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_anchorWindow;
    bool m_counted = false;
    bool m_closing = false;
    bool m_filtering = false;
    bool m_takesKeyboard = false;
    QPointer<PointerWatch> m_pointerWatch;
    Edge m_side = Edge::Below;
    PopoverKeys* m_keys = nullptr;
    quint64 m_generation = 0;
    Scheduler::TaskId m_finishTask = 0;
};

} // namespace velmo
