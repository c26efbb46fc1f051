#include "theme/AnchoredSurface.h"

#include "theme/AnchoredPanel.h"
#include "theme/Colors.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
    constexpr qreal kRadius = 12;

    const AdaptiveColor& border()
    {
        static const AdaptiveColor c = adaptive(
            QColor::fromRgbF(0, 0, 0, 0.12), QColor::fromRgbF(1, 1, 1, 0.12), QColor::fromRgbF(0.62, 0.71, 1.0, 0.2));
        return c;
    }
} // namespace

AnchoredSurface::AnchoredSurface()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
    setProperty("velmoPanel", true);
    setFocusPolicy(Qt::NoFocus);
}

void AnchoredSurface::setContent(QWidget* content)
{
    if (m_content && m_content != content) {
        m_content->hide();
        m_content->setParent(nullptr);
    }
    m_content = content;
    if (!content)
        return;
    const QSize size = content->size();
    content->setParent(this);
    content->move(0, 0);
    content->resize(size);
    content->show();
    resize(size);
    update();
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
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath path;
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
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace velmo
