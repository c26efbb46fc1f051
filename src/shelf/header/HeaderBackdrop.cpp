#include "shelf/header/HeaderBackdrop.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/ShelfSurface.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

HeaderBackdrop::HeaderBackdrop(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("headerBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The widget is the backdrop plus the band below it: the band needs room of its own, as children are
    // clipped to their rectangle.
    setFixedHeight(kHeight + kFade);
    Motion::fade(this, 0, 0);
}

QColor HeaderBackdrop::fillColor() const { return ViewAppearance::resolved(this, Colors::velmoShelfSolid()); }

QColor HeaderBackdrop::lineColor() const { return ViewAppearance::resolved(this, Colors::velmoLine()); }

void HeaderBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = fillColor();
    const qreal w = width();
    const qreal h = kHeight;
    // The shelf's top corners are rounded: the backdrop keeps inside them.
    QPainterPath slab;
    slab.addRoundedRect(
        QRectF(0, 0, w, height() + ShelfSurface::kRadius), ShelfSurface::kRadius, ShelfSurface::kRadius);
    p.setClipPath(slab);
    p.fillRect(QRectF(0, 0, w, h), fill);
    p.fillRect(QRectF(0, h - 0.5, w, 0.5), lineColor());
    QLinearGradient band(0, h, 0, h + kFade);
    QColor top = fill;
    top.setAlphaF(fill.alphaF() * 0.85);
    QColor bottom = fill;
    bottom.setAlphaF(0);
    band.setColorAt(0, top);
    band.setColorAt(1, bottom);
    p.fillRect(QRectF(0, h, w, kFade), band);
}

void HeaderBackdrop::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace velmo
