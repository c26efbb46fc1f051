#pragma once

#include "cards/CardContent.h"
#include "cards/CardDragPicture.h"
#include "cards/CardElevation.h"
#include "cards/CardLook.h"
#include "cards/CardShadowEffect.h"

#include <QMimeData>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QDrag;

namespace velmo {

class MetalRing;

// The hand-drawn history card. It always draws in its 272 × 292 space, scaled to its size; it lifts, shrinks
// and casts its shadow as it is hovered, pressed, selected and focused, and wears the metallic ring when it is
// the focused card of a dark look. It redraws only when something it shows really changes: between such changes
// it keeps its picture (at the target's pixel ratio) and paints that, and its shadow comes from a shared blurred
// picture, so a card that only moves or lifts costs little to paint. GUI thread.
class CardView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal elevationScale READ elevationScale WRITE setElevationScale)
    Q_PROPERTY(qreal lift READ lift WRITE setLift)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius WRITE setShadowRadius)
    Q_PROPERTY(qreal shadowOpacity READ shadowOpacity WRITE setShadowOpacity)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(qreal contentOpacity READ contentOpacity WRITE setContentOpacity)
public:
    explicit CardView(QWidget* parent = nullptr);
    ~CardView() override;

    CardLook look() const;

    // Observed state: each setter redraws (and re-elevates) only on a real change.
    bool isSelected() const { return m_state.selected; }
    void setSelected(bool on);
    bool isFocusedCard() const { return m_state.focused; }
    void setFocusedCard(bool on);
    // Tells assistive technology that this card, the focused one, has the focus now.
    void announceFocus();
    bool multiSelecting() const { return m_state.multiSelecting; }
    void setMultiSelecting(bool on);
    bool showsShortcut() const { return m_state.showsShortcut; }
    void setShowsShortcut(bool on);
    bool isFresh() const { return m_content.isFresh; }
    void setFresh(bool on);
    QImage thumbnail() const { return m_content.thumbnail; }
    void setThumbnail(const QImage& image);
    QImage linkImage() const { return m_content.linkImage; }
    void setLinkImage(const QImage& image);
    bool hovered() const { return m_hovered; }
    void setHovered(bool on) { m_hovered = on; }
    bool pressed() const { return m_pressed; }
    void setPressed(bool on) { m_pressed = on; }

    // The plain content fields; whoever changes them calls redraw() once afterwards.
    const CardContent& content() const { return m_content; }
    CardContent& content() { return m_content; }
    void redraw();

    void updateElevation(bool animated);
    void updateMetal();
    // The copy feedback: a short squeeze and return.
    void pulse();
    bool accessibilityPerformPress();
    // Where the current press began, in the card's drawing space.
    std::optional<QPointF> mouseDownPoint() const { return m_mouseDownPoint; }

    // The day the reminder compares with; the current time when unset (tests pin it).
    void setNow(const QDateTime& now)
    {
        m_state.now = now;
        m_picture = {};
    }

    CardElevation targetElevation() const;
    int zLevel() const { return m_z; }
    MetalRing* metal() const { return m_metal; }
    qreal elevationScale() const { return m_scale; }
    void setElevationScale(qreal s);
    qreal lift() const { return m_lift; }
    // Puts the card in its place in the strip; a lifted card stands that many points above it.
    void place(const QRect& frame);
    void setLift(qreal l);
    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal r);
    qreal shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(qreal o);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& c);

    // Redraw requests and paint passes since the card was made, and how many of those passes drew the card
    // afresh (the others painted the picture kept from the last one).
    int redrawCount() const { return m_redraws; }
    int paintCount() const { return m_paints; }
    int pictureCount() const { return m_pictures; }
    CardShadowEffect* shadowEffect() const { return m_shadow; }

    // Renders the card alone (no shadow, no elevation transform) into an image of `scale` × the base size.
    QImage renderImage(qreal scale, qreal devicePixelRatio = 1) const;

    // Tells hoverChanged(on) for a hover state set from outside (the strip follows the pointer itself while
    // it scrolls).
    void announceHover(bool on) { Q_EMIT hoverChanged(on); }

    // --- Dragging the card out (CardViewDrag.cpp) ---------------------------------------------------------
    // Services of the card's owner, asked when a drag starts; they are answers, not events.
    // A drag as the owner starts it: what it carries (none starts no drag) and its completion, called once
    // with the pointer at the end, in global coordinates, and what the target did. The completion belongs to
    // the drag, not to the card: it is called also when the card went away while the drag ran.
    struct DragStart {
        std::unique_ptr<QMimeData> data;
        std::function<void(QPoint, Qt::DropAction)> ended;
    };
    std::function<DragStart()> dragData;
    // How many items the drag carries, for the pile and its badge; the number of ids when unset.
    std::function<int()> dragCount;
    // Runs the drag to its end; QDrag::exec with the copy action unless a test replaces it.
    std::function<Qt::DropAction(QDrag*)> runDrag;

    // The travelling picture for `count` items and how far it reaches beyond the card on every side.
    CardDragPicture::Result dragImage(int count) const;
    // Fades the travelling picture out (a drop target of the shelf is under it) or back in.
    void setDragFaded(bool faded);
    bool isDragging() const { return m_drag.active; }
    qreal dragAlpha() const { return m_drag.alpha; }
    // Starts a drag when the pointer, at `pos` in widget coordinates, has moved far enough since the press.
    bool maybeStartDrag(QPointF pos);

    static constexpr qreal fadedOpacity = 0.12;
    // The card drawn dimmed (the other cards of a running drag), its shadow fading with it.
    qreal contentOpacity() const { return m_contentOpacity; }
    void setContentOpacity(qreal opacity);
    static constexpr double fadeSeconds = 0.16;

Q_SIGNALS:
    // A press on the card (left or right button), or the accessibility press.
    void clicked(QMouseEvent* event);
    // A left press, after clicked(): a drag of the card may follow.
    void dragPrepared();
    // The left button went up after a press on the card.
    void released();
    // A right press, after clicked(): the card's menu is wanted.
    void contextRequested();
    // The pointer entered (true) or left (false) the card.
    void hoverChanged(bool on);
    // The pointer moved during a drag of the card, in global coordinates.
    void dragMoved(QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void appearanceChanged();
    void applyShadow();
    void setImage(QImage& field, const QImage& image);
    CardDrawState drawState() const;
    const QImage& picture(qreal ratio);
    void fadeStep(qreal start, qreal target, std::chrono::milliseconds t0, std::chrono::milliseconds duration);
    void followPointer();
    void endDrag();

    struct DragState {
        bool active = false;
        QImage picture;
        QPointF hotSpot; // the pointer's place in the picture, in points
        qreal alpha = 1;
        quint64 fadeTask = 0;
        quint64 followTask = 0;
        QPoint lastPointer;
    };
    DragState m_drag;
    qreal m_contentOpacity = 1;

    CardContent m_content;
    CardDrawState m_state;
    bool m_hovered = false;
    bool m_pressed = false;
    std::optional<QPointF> m_mouseDownPoint;
    MetalRing* m_metal = nullptr;
    QPointer<CardShadowEffect> m_shadow; // null once something else replaced the card's effect
    // The card as last drawn; null when what it shows has changed since.
    QImage m_picture;
    CardLook m_pictureLook = CardLook::Light;
    bool m_pictureReduced = false;
    qreal m_scale = 1;
    qreal m_lift = 0;
    QRect m_place; // where the strip put the card; empty until it did
    qreal m_shadowRadius = 9;
    qreal m_shadowOpacity = 0.09;
    QColor m_shadowColor;
    int m_z = 0;
    int m_redraws = 0;
    int m_paints = 0;
    int m_pictures = 0;
};

} // namespace velmo
