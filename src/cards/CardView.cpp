/*
 * A card widget that draws its content into a kept picture and paints that picture scaled and
 * faded. Setters that change the content or state drop the picture through redraw(). Hover, press,
 * selection and focus lead to updateElevation(), which animates scale, lift and shadow as named
 * properties; their setters repaint, move the widget or hand new values to the shadow effect.
 * Mouse input changes the elevation and goes out as signals, leaving selection to whoever listens.
 */
#include "cards/CardView.h"

#include "cards/CardAccessible.h"
#include "cards/CardLayout.h"
#include "cards/CardPainter.h"
#include "cards/CardShadowEffect.h"
#include "theme/MetalRing.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace velmo {

namespace {
    constexpr Motion::Spring kSettle { 520, 36 };
    constexpr double kShadowSeconds = 0.22;
}

CardView::CardView(QWidget* parent)
    : QWidget(parent)
{
    // Assistive technology sees each card as a button (installed once, before the first card is asked for).
    static const bool accessibleCards = [] {
        QAccessible::installFactory(&CardAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessibleCards)
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    resize(int(CardLayout::kWidth), int(CardLayout::kHeight));
    // Created before updateElevation() runs below, since the shadow setters end in applyShadow(),
    // which does nothing without an effect.
    m_shadow = new CardShadowEffect(this);
    setGraphicsEffect(m_shadow);
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, &CardView::appearanceChanged);
    updateElevation(false);
}

CardView::~CardView()
{
    // Stops the drag's clock tasks so that neither runs on after the card is gone.
    if (m_drag.active) {
        ThemeClock::get().cancel(m_drag.fadeTask);
        ThemeClock::get().cancel(m_drag.followTask);
    }
}

CardLook CardView::look() const
{
    // Night is tested first and so wins over the view's dark or light appearance.
    if (VelmoTheme::night())
        return CardLook::Night;
    return ViewAppearance::isDarkAppearance(this) ? CardLook::Dark : CardLook::Light;
}

void CardView::redraw()
{
    // picture() notices by itself a new size, pixel ratio, look or transparency setting, but no
    // other change. Whatever else alters m_content or m_state must come through here, or the old
    // picture stays on screen.
    ++m_redraws;
    m_picture = {};
    update();
}

void CardView::setSelected(bool on)
{
    if (m_state.selected == on)
        return;
    // Set before the calls below, which all read m_state.
    m_state.selected = on;
    redraw();
    updateElevation(true);
    // The flag is itself part of the shadow, so it is passed on at once rather than left to the
    // animated values.
    applyShadow();
    updateMetal();
    // Goes out as the card's selected state.
    QAccessibleEvent event(this, QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

void CardView::setFocusedCard(bool on)
{
    if (m_state.focused == on)
        return;
    // No accessibility event goes out from here; announceFocus() is a separate call.
    m_state.focused = on;
    redraw();
    updateElevation(true);
    applyShadow();
    updateMetal();
}

void CardView::announceFocus()
{
    // The card is painted as the focus while the strip holds the keyboard: assistive technology hears it as the
    // focus.
    if (!m_state.focused || !isVisible())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void CardView::setMultiSelecting(bool on)
{
    if (m_state.multiSelecting == on)
        return;
    m_state.multiSelecting = on;
    // Begun while the kept picture still shows the old state; redraw() then drops it.
    Motion::crossfade(this, 0.12);
    redraw();
}

void CardView::setShowsShortcut(bool on)
{
    const bool changed = m_state.showsShortcut != on;
    m_state.showsShortcut = on;
    // The flag is stored either way, but a card without a shortcut index looks the same, so it
    // neither fades nor redraws.
    if (!changed || !m_content.shortcutIndex)
        return;
    Motion::crossfade(this, 0.12);
    redraw();
}

void CardView::setFresh(bool on)
{
    if (m_content.isFresh == on)
        return;
    m_content.isFresh = on;
    redraw();
}

void CardView::setImage(QImage& field, const QImage& image)
{
    // Pictures are compared by identity: the same picture again changes nothing.
    if (field.isNull() == image.isNull() && (image.isNull() || field.cacheKey() == image.cacheKey()))
        return;
    // Just the first picture fades in; replacing or removing one takes effect at once.
    const bool arriving = field.isNull() && !image.isNull();
    field = image;
    if (arriving)
        Motion::crossfade(this, 0.2);
    redraw();
}

void CardView::setThumbnail(const QImage& image) { setImage(m_content.thumbnail, image); }

void CardView::setLinkImage(const QImage& image) { setImage(m_content.linkImage, image); }

CardElevation CardView::targetElevation() const
{
    return CardElevation::of({ m_hovered, m_pressed, m_state.selected, m_state.focused }, look());
}

void CardView::updateElevation(bool animated)
{
    const CardElevation e = targetElevation();
    // Raising on a change of z alone keeps repeated updates from reordering the cards. A card
    // whose z returns to 0 keeps its place in the stack.
    if (e.z != m_z) {
        m_z = e.z;
        if (m_z > 0)
            raise();
    }
    // With reduced motion, a hovered card jumps to its target scale and lift; a call with
    // `animated` false puts it back to 1 and 0 even while hovered.
    if (!animated || VelmoTheme::reduceMotion()) {
        // Set-up never leaves a hover or press transform behind; the next interaction brings it. A zero-length
        // animation stops any running one and sets the value at once.
        Motion::animate(this, "elevationScale", animated ? e.scale : 1.0, 0);
        Motion::animate(this, "lift", animated ? e.lift : 0.0, 0);
        Motion::animate(this, "shadowRadius", e.shadowRadius, 0);
        Motion::animate(this, "shadowOpacity", e.shadowOpacity, 0);
        Motion::animate(this, "shadowColor", e.shadowColor, 0);
        return;
    }
    Motion::spring(this, "elevationScale", e.scale, kSettle);
    Motion::spring(this, "lift", e.lift, kSettle);
    Motion::animate(this, "shadowRadius", e.shadowRadius, kShadowSeconds);
    Motion::animate(this, "shadowOpacity", e.shadowOpacity, kShadowSeconds);
    Motion::animate(this, "shadowColor", e.shadowColor, kShadowSeconds);
}

void CardView::updateMetal()
{
    const bool wanted = m_state.selected && m_state.focused && CardLooks::isDarkish(look());
    if (wanted) {
        if (!m_metal)
            m_metal = new MetalRing(MetalRing::Finish::Silver, Qt::white, this);
        // Done on each call, not just at creation, so that a resize refits the ring: 14 card units
        // become 7 on a card 136 wide.
        m_metal->setHost(this);
        const qreal s = width() / CardLayout::kWidth;
        m_metal->fit(QSizeF(size()), width() * 14 / CardLayout::kWidth, s);
    } else if (m_metal) {
        delete m_metal;
        m_metal = nullptr;
        update();
    }
}

void CardView::pulse()
{
    if (VelmoTheme::reduceMotion())
        return;
    Motion::spring(this, "elevationScale", 0.95, kSettle);
    Motion::spring(this, "lift", 0.0, kSettle);
    // The target is worked out when the delay ends, so a hover or selection that changed in those
    // 90 ms counts.
    ThemeClock::get().after(std::chrono::milliseconds(90), this, [this] { updateElevation(true); });
}

bool CardView::accessibilityPerformPress()
{
    // Stands for a plain left click without modifiers. It lives on the stack, so slots must use it
    // during the signal and not keep the pointer. No dragPrepared() or released() follows.
    QMouseEvent event(
        QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Q_EMIT clicked(&event);
    return true;
}

void CardView::setElevationScale(qreal s)
{
    if (qFuzzyCompare(m_scale, s))
        return;
    m_scale = s;
    update();
}

void CardView::setLift(qreal l)
{
    // qFuzzyCompare() compares relative to size and is of no use around zero, where the lift
    // rests, so both sides are moved up by 1.
    if (qFuzzyCompare(1 + m_lift, 1 + l))
        return;
    m_lift = l;
    if (!m_place.isEmpty())
        place(m_place);
    applyShadow();
}

void CardView::place(const QRect& frame)
{
    // Keeps the frame without lift; if the lifted geometry were stored, each step of the animation
    // would add to the last. A lift of 6 moves a card 272 wide up by 6 pixels, and one 136 wide by
    // 3.
    m_place = frame;
    const qreal s = frame.width() / CardLayout::kWidth;
    setGeometry(frame.translated(0, -qRound(m_lift * s)));
}

void CardView::setContentOpacity(qreal opacity)
{
    if (qFuzzyCompare(m_contentOpacity, opacity))
        return;
    m_contentOpacity = opacity;
    // The shadow's alpha includes the content opacity, so the two fade together.
    applyShadow();
    update();
}

void CardView::setShadowRadius(qreal r)
{
    m_shadowRadius = r;
    applyShadow();
}

void CardView::setShadowOpacity(qreal o)
{
    m_shadowOpacity = o;
    applyShadow();
}

void CardView::setShadowColor(const QColor& c)
{
    m_shadowColor = c;
    applyShadow();
}

void CardView::applyShadow()
{
    if (!m_shadow)
        return;
    QColor c = m_shadowColor.isValid() ? m_shadowColor : QColor(Qt::black);
    // A shadow opacity of 0.3 on a card at half opacity gives 0.15.
    c.setAlphaF(float(std::clamp<qreal>(m_shadowOpacity * m_contentOpacity, 0, 1)));
    // The effect repaints only when a value it holds really changes.
    const qreal s = width() / CardLayout::kWidth;
    // The offset grows with the lift, so the shadow stays put while the card rises: at full size a
    // lift of 6 moves the card up 6 and the shadow 8 below it, still 2 below the resting place.
    m_shadow->setShadow(
        { look(), m_state.selected, m_state.focused, 2 * m_shadowRadius * s, c, QPointF(0, (2 + m_lift) * s) });
}

CardDrawState CardView::drawState() const
{
    CardDrawState state = m_state;
    // Read afresh each time, so m_state need not follow the setting.
    state.reduceTransparency = VelmoTheme::reduceTransparency();
    return state;
}

void CardView::appearanceChanged()
{
    redraw();
    updateElevation(false);
    updateMetal();
}

// Returns the kept picture, drawing it again first if it no longer fits. The reference is to
// m_picture itself, so its content lasts until the next redraw() or rebuild. A 272 × 292 card at
// ratio 1.5 takes 408 × 438 pixels.
const QImage& CardView::picture(qreal ratio)
{
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    const CardDrawState state = drawState();
    const CardLook l = look();
    if (!m_picture.isNull() && m_picture.size() == pixels && qFuzzyCompare(m_picture.devicePixelRatio(), ratio)
        && m_pictureLook == l && m_pictureReduced == state.reduceTransparency)
        return m_picture;
    ++m_pictures;
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    m_pictureLook = l;
    m_pictureReduced = state.reduceTransparency;
    QPainter p(&m_picture);
    const qreal s = width() / CardLayout::kWidth;
    p.scale(s, height() / CardLayout::kHeight);
    // The last argument is pixels per card unit, so it combines the target's ratio with the card's
    // own scale.
    CardPainter::paint(p, m_content, state, l, ratio * s);
    return m_picture;
}

void CardView::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    const qreal w = width(), h = height();
    // The picture is kept at the pixel ratio the painter reaches the target with (a screen's, or that of an
    // image the card is rendered into).
    const QTransform t = p.deviceTransform();
    // The length of the transform's first row gives the scale even under rotation. Rounding to
    // hundredths keeps tiny differences from forcing a new picture.
    const qreal ratio = std::max<qreal>(0.25, std::round(std::hypot(t.m11(), t.m12()) * 100) / 100);
    const QImage& card = picture(ratio);
    // The lift moves the whole card (place()) and lets its shadow fall further below it; here only the
    // press's scale about the centre is drawn.
    p.translate(w / 2, h / 2);
    p.scale(m_scale, m_scale);
    p.translate(-w / 2, -h / 2);
    p.setOpacity(m_contentOpacity);
    // At scale 1 the picture already has the target's pixel size and needs no smoothing.
    if (!qFuzzyCompare(m_scale, 1.0))
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, w, h), card);
    // The ring is not part of the kept picture. It is painted while the transform and opacity
    // still apply, so it shrinks and fades with the card.
    if (m_metal)
        m_metal->paint(p);
}

void CardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shadow and ring are measured by the card's width, so both are brought up to date,
    // without animation.
    updateElevation(false);
    updateMetal();
}

void CardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Sent before the menu request, so directly connected slots can settle the selection
        // first. A right press leaves m_pressed alone.
        Q_EMIT clicked(event);
        Q_EMIT contextRequested();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    updateElevation(true);
    const QPointF pos = event->position();
    // Kept in card units whatever the widget's size: a press at x 68 on a card 136 wide is stored
    // as 136. The lower bound of 1 avoids a division by zero.
    m_mouseDownPoint = QPointF(
        pos.x() * CardLayout::kWidth / std::max(1, width()), pos.y() * CardLayout::kHeight / std::max(1, height()));
    Q_EMIT clicked(event);
    Q_EMIT dragPrepared();
}

void CardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the reset below; released() goes out only if this card took the press.
    const bool hadPress = m_mouseDownPoint.has_value();
    m_pressed = false;
    m_mouseDownPoint.reset();
    updateElevation(true);
    if (hadPress)
        Q_EMIT released();
}

void CardView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        maybeStartDrag(event->position());
}

void CardView::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    updateElevation(true);
    Q_EMIT hoverChanged(true);
}

void CardView::leaveEvent(QEvent*)
{
    m_hovered = false;
    // Cleared along with the hover, so the card does not keep its pressed look once the pointer
    // has left.
    m_pressed = false;
    updateElevation(true);
    Q_EMIT hoverChanged(false);
}

// Draws the card afresh at its own size, without the shadow, press scale, lift, content opacity or
// metal ring, and leaves the kept picture untouched. A scale of 0.5 at a pixel ratio of 2 gives
// 272 × 292 pixels.
QImage CardView::renderImage(qreal scale, qreal devicePixelRatio) const
{
    const QSize pixels(
        qCeil(CardLayout::kWidth * scale * devicePixelRatio), qCeil(CardLayout::kHeight * scale * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(scale, scale);
    CardPainter::paint(p, m_content, drawState(), look(), devicePixelRatio * scale);
    p.end();
    return image;
}

} // namespace velmo
