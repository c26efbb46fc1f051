#pragma once

#include "platform/Scheduler.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QWheelEvent;

namespace velmo {

class FrameTicker;

// What a ShelfScrollView can scroll besides a plain widget: a document that is far longer than a widget may be
// (a card strip of 100,000 cards) and so draws itself from an offset. The view keeps such a document the size of
// its viewport and tells it the offset; a plain widget document is moved instead. Implemented by QWidgets.
class ScrollDocument {
public:
    virtual ~ScrollDocument() = default;
    // The document's whole length along the axis, in device-independent pixels.
    virtual qreal documentLength(bool vertical) const = 0;
    // The view now shows the document from `offset` on (0 ... maximumOffset).
    virtual void documentScrolled(qreal offset) = 0;
    // The view's axis changed; a scroll to offset 0 follows.
    virtual void documentAxisChanged(bool vertical) { (void)vertical; }
};

// The shelf's one-axis scroll view, for the card strip and for the header's tab strip. Every wheel or trackpad
// movement, whatever its direction, scrolls along the view's own axis; a trackpad gesture keeps the axis it
// took after 6 px of travel; a notched wheel glides in 24 px steps with a frame-driven exponential easing; a
// horizontal view may fade out an edge beyond which more content lies. Content that fits (or a hidden view)
// lets wheel events through to the parent. No scroll bars. GUI thread.
class ShelfScrollView final : public QWidget {
    Q_OBJECT
public:
    // One wheel notch in pixels.
    static constexpr qreal kWheelStep = 24;
    // Travel after which a trackpad gesture's axis is decided.
    static constexpr qreal kAxisLockTravel = 6;
    // A glide whose ticker has not stepped for this long is stale: the next notch jumps to its target first.
    static constexpr double kStaleGlideSeconds = 0.25;
    // Time constant of the glide's exponential approach; a later frame counts as this long.
    static constexpr double kGlideTimeConstant = 0.05;
    // Precise (trackpad) events without gesture phases, as the X server sends them, belong to one gesture
    // while they come within this time of each other.
    static constexpr double kGestureGapSeconds = 0.2;
    // Fractions of a notch arriving within this time of each other belong to one notch of a fine wheel.
    static constexpr double kNotchRunSeconds = 0.25;

    // A mouse-wheel glide in progress.
    struct Glide {
        qreal position = 0; // the offset the glide last moved to
        qreal target = 0; // where it is heading
        Scheduler::Duration time {}; // the clock's time of its last step
    };

    // The edge fade as it stands: which ends are faded and the fraction of the width each fade covers.
    struct EdgeFade {
        bool leading = false;
        bool trailing = false;
        qreal fraction = 0;
    };

    explicit ShelfScrollView(Scheduler& clock, QWidget* parent = nullptr);
    ~ShelfScrollView() override;

    // The axis: false scrolls along x (bottom and top shelves, the tab strip), true along y (side shelves).
    bool vertical() const { return m_vertical; }
    void setVertical(bool vertical);

    // The scrolled content. A widget that implements ScrollDocument is kept viewport-sized and told the offset;
    // any other widget keeps the length along the axis that its owner gives it (the cross axis follows the
    // view) and is moved. The view owns the widget (a replaced document is deleted); null removes the document.
    QWidget* document() const { return m_document; }
    void setDocument(QWidget* document);

    // The offset shown now (0 ... maximumOffset) and the largest one: document length minus viewport length
    // along the axis, never below 0; 0 without a document.
    qreal offset() const { return m_offset; }
    qreal maximumOffset() const;
    qreal documentLength() const;
    qreal viewportLength() const;
    // A virtual document tells the view that its length changed; the offset is clamped to the new length.
    void documentLengthChanged();

    // Moves the content to `offset` (clamped) at once, as the owner's own scroll: the glide and any animated
    // scroll are left to notice (a glide stops at its next step). Emits scrolled(), not userScrolled().
    void scrollTo(qreal offset);
    // Animates the offset to `target` (clamped) over `seconds` with the shared ease-out curve; at once under
    // Reduce Motion or for a zero duration. A wheel or trackpad event ends the animation where it stands.
    void animateTo(qreal target, double seconds);
    bool isAnimating() const { return m_animation.has_value(); }
    // Where an animated scroll is heading, else the offset now.
    qreal targetOffset() const { return m_animation ? m_animation->to : m_offset; }
    // Ends an animated scroll where it stands.
    void stopAnimation();

    // The wheel glide in progress; clearing it stops the ticker.
    const std::optional<Glide>& glide() const { return m_glide; }
    void clearGlide();
    bool tickerRunning() const;

    // Whether a wheel event would be consumed here: shown, with a document and room to scroll.
    bool acceptsWheel() const;
    // Applies a wheel or trackpad event (the window hands over events that no view consumed). Returns
    // whether it was consumed; an event that is not is left ignored for the parent.
    bool scrollWheel(QWheelEvent* event);

    // The edge fade (horizontal views only); off by default, turned on for the tab strip.
    bool fadesEdges() const { return m_fadesEdges; }
    void setFadesEdges(bool on);
    // The fade shown now; none while no fade mask is installed.
    std::optional<EdgeFade> edgeFade() const { return m_fade; }

Q_SIGNALS:
    // After every change of the offset, whoever made it.
    void scrolled(qreal offset);
    // After every offset change this view makes itself (wheel, trackpad, glide step).
    void userScrolled();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What is left of the last full step taken for a fractional notch (see scrollWheel).
    struct NotchCredit {
        int sign = 0;
        qreal amount = 0;
        Scheduler::Duration time {};
    };
    struct Animation {
        qreal from;
        qreal to;
        Scheduler::Duration start;
        double seconds;
    };
    qreal delta(const QWheelEvent* event);
    bool takeNotch(qreal& d);
    void move(qreal offset, bool byUser);
    void apply();
    void layoutDocument();
    void updateFade();
    void glideTick();
    void animationTick();
    void startTicks();
    void stopTicksIfIdle();

    Scheduler& m_clock;
    QWidget* m_viewport = nullptr;
    QPointer<QWidget> m_document;
    ScrollDocument* m_virtual = nullptr;
    bool m_vertical = false;
    bool m_fadesEdges = false;
    qreal m_offset = 0;
    std::optional<bool> m_gestureUsesX;
    std::optional<Scheduler::Duration> m_lastPrecise;
    QSizeF m_gestureTravel { 0, 0 };
    std::optional<Glide> m_glide;
    NotchCredit m_credit;
    std::optional<Animation> m_animation;
    std::unique_ptr<FrameTicker> m_ticker;
    QGraphicsOpacityEffect* m_fadeEffect = nullptr;
    std::optional<EdgeFade> m_fade;
};

} // namespace velmo
