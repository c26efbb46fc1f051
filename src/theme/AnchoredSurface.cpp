/*
 * Holds a content widget, directly or inside a scroll area, and paints the rounded tint and
 * hairline behind it. setContent() fixes the window's size from the content's size, and resize and
 * show events keep the window mask in step. An entrance swaps the live content for a picture of
 * the surface: beginEntrance() takes it, an animation drives setEntranceScale(), and endEntrance()
 * restores the content. The stored picture is the shared switch, as paintEvent() draws the tint
 * while it is null and the scaled picture otherwise.
 */
#include "theme/AnchoredSurface.h"

#include "theme/AnchoredPanel.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velmo {

namespace {
    // Shared by the painted shape and the window mask, so that the cut corners follow the drawn
    // ones.
    constexpr qreal kRadius = 12;

    const AdaptiveColor& border()
    {
        static const AdaptiveColor c = adaptive(
            QColor::fromRgbF(0, 0, 0, 0.12), QColor::fromRgbF(1, 1, 1, 0.12), QColor::fromRgbF(0.62, 0.71, 1.0, 0.2));
        return c;
    }
} // namespace

// The window has no parent, so no other widget deletes it. The flags and attributes are set before
// the native window exists, since translucency and the X11 window type are taken up when it is
// created.
AnchoredSurface::AnchoredSurface()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
    setProperty("velmoPanel", true);
    setFocusPolicy(Qt::NoFocus);
}

void AnchoredSurface::setContent(QWidget* content, int height)
{
    // The old content is handed back hidden and without a parent, not deleted. It must leave the
    // scroll area first, because QScrollArea::setWidget() deletes the widget it still holds.
    if (m_content && m_content != content) {
        if (m_scroll && m_scroll->widget() == m_content)
            m_scroll->takeWidget();
        m_content->hide();
        m_content->setParent(nullptr);
    }
    m_content = content;
    if (!content)
        return;
    // Read before any change of parent. With content 300 by 500, a height of 200 scrolls, while 0,
    // 500 or 600 shows it whole.
    const QSize size = content->size();
    const bool scrolling = height > 0 && height < size.height();
    if (scrolling) {
        if (!m_scroll) {
            m_scroll = new QScrollArea(this);
            m_scroll->setObjectName(QStringLiteral("popoverScroll"));
            // No stop of Tab of its own: it scrolls the control that has the keyboard into view.
            m_scroll->setFocusPolicy(Qt::NoFocus);
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m_scroll->setWidgetResizable(false);
            m_scroll->setAutoFillBackground(false);
            m_scroll->viewport()->setAutoFillBackground(false);
            // A thin bar inside the rounded surface, clear of its corners.
            m_scroll->setStyleSheet(QStringLiteral(
                "QScrollArea { background: transparent; }"
                "QScrollBar:vertical { width: 8px; background: transparent; margin: 10px 2px 10px 0; }"
                "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; "
                "min-height: 24px; }"
                "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
        }
        if (m_scroll->widget() != content) {
            // The scroll area would have the content fill its background over the surface's tint.
            const bool filled = content->autoFillBackground();
            m_scroll->setWidget(content);
            content->setAutoFillBackground(filled);
        }
        content->resize(size);
        content->show();
        // The bar's width is added beside the content. Without it the right edge would be cut off,
        // as there is no horizontal scrolling.
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        m_scroll->setGeometry(0, 0, size.width() + bar, height);
        m_scroll->verticalScrollBar()->setValue(0);
        m_scroll->show();
        resize(size.width() + bar, height);
    } else {
        // The scroll area is kept hidden for a later use. Content it still holds is taken out
        // before the surface becomes its parent; changing the parent hides a widget, hence the
        // show() below.
        if (m_scroll) {
            if (m_scroll->widget() == content)
                m_scroll->takeWidget();
            m_scroll->hide();
        }
        content->setParent(this);
        content->move(0, 0);
        content->resize(size);
        content->show();
        resize(size);
    }
    update();
}

// The scroll area outlives its use, so its existence proves nothing; what counts is whether it
// holds the current content.
bool AnchoredSurface::scrolls() const { return m_scroll && m_content && m_scroll->widget() == m_content; }

// What an entrance hides and shows. Hiding just the content would leave the scroll bar on screen.
// Null when there is no content.
QWidget* AnchoredSurface::holder() const { return scrolls() ? static_cast<QWidget*>(m_scroll) : m_content.data(); }

void AnchoredSurface::ensureVisible(QWidget* child)
{
    if (scrolls() && child)
        m_scroll->ensureWidgetVisible(child, 0, 6);
}

void AnchoredSurface::beginEntrance(qreal scale, QPointF pivot)
{
    // A running entrance is ended first, so the grab sees the live content and paintEvent() takes
    // its tint branch. The content is hidden after the grab, or it would be missing from the
    // picture.
    endEntrance();
    m_pivot = pivot;
    m_entranceScale = 1;
    m_entrancePicture = grab();
    if (QWidget* shown = holder())
        shown->hide();
    setEntranceScale(scale);
}

void AnchoredSurface::endEntrance()
{
    if (m_entrancePicture.isNull())
        return;
    m_entrancePicture = QPixmap();
    m_entranceScale = 1;
    if (QWidget* shown = holder())
        shown->show();
    update();
}

void AnchoredSurface::setEntranceScale(qreal scale)
{
    m_entranceScale = scale;
    update();
    // The spring's last frame lands exactly on 1; the picture gives way to the live content once it has ended.
    if (qFuzzyCompare(scale, 1.0) && !m_entrancePicture.isNull()) {
        // A spring can cross 1 before it settles, so the check waits for the next turn of the
        // event loop and does nothing while the animation still runs.
        QTimer::singleShot(0, this, [this] {
            if (!Motion::isAnimating(this, "entranceScale"))
                endEntrance();
        });
    }
}

QColor AnchoredSurface::tintColor() const
{
    QColor c = ViewAppearance::resolved(this, Colors::velmoCard());
    c.setAlphaF(AnchoredPanel::tintAlpha());
    return c;
}

QColor AnchoredSurface::borderColor() const { return ViewAppearance::resolved(this, border()); }

void AnchoredSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels with transparent ones; drawn over them, a transparent
    // fill would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_entrancePicture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales about the pivot, which stays put: with pivot (100, 0) and scale 0.9, the corner
        // (0, 0) lands on (10, 0).
        p.translate(m_pivot);
        p.scale(m_entranceScale, m_entranceScale);
        p.translate(-m_pivot);
        // The source rectangle is in the picture's own pixels and the target in widget units, so a
        // picture grabbed at double density still fits the surface.
        p.drawPixmap(QRectF(rect()), m_entrancePicture, QRectF(m_entrancePicture.rect()));
        return;
    }
    QPainterPath path;
    // Inset by half the pen's width, so the stroke's outer edge meets the window's edge: at width
    // 200 the path runs from 0.25 to 199.75.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
    p.fillPath(path, tintColor());
    p.strokePath(path, QPen(borderColor(), 0.5));
}

void AnchoredSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void AnchoredSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Compositing may have changed since the last resize, so the mask is settled again on show.
    updateMask();
    VelmoTheme::blurBehind(this);
}

void AnchoredSurface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void AnchoredSurface::updateMask()
{
    // Without a compositor translucent corners would show black: cut the window to its rounded shape.
    if (VelmoTheme::compositing() || size().isEmpty()) {
        // Also drops a mask set earlier, while there was no compositor.
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace velmo
