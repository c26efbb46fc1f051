/*
 * Keeps a tint at the bottom and a border at the top of the shelf's content, and shapes the window
 * around them. Theme signals, palette changes and style changes lead to updateMaterial, which
 * repaints both layers and renews the window's mask. The layers have no layout, so resizeEvent
 * sizes them by hand.
 */
#include "theme/ShelfSurface.h"

#include "theme/AdaptiveColor.h"
#include "theme/FrostTint.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace velmo {

namespace {
    const AdaptiveColor& surfaceBorder()
    {
        static const AdaptiveColor c = adaptive(QColor::fromRgbF(0.06f, 0.1f, 0.28f, 0.12f),
            QColor::fromRgbF(1, 1, 1, 0.12f), QColor::fromRgbF(0.62f, 0.71f, 1.0f, 0.22f));
        return c;
    }

    // The border lies over everything the shelf puts on the slab and never takes the mouse.
    class SurfaceBorder final : public QWidget {
    public:
        // The surface is both the parent and the source of the border's look. Width and colour are
        // read at each paint, so a change needs only update().
        explicit SurfaceBorder(ShelfSurface* surface)
            : QWidget(surface)
            , m_surface(surface)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal w = m_surface->borderWidth();
            p.setPen(QPen(m_surface->borderColor(), w));
            p.setBrush(Qt::NoBrush);
            // With a 1.5 border the path moves in by 0.75 and its radius drops to 25.25, so the
            // outer edge still follows the slab's radius of 26.
            const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
            p.drawRoundedRect(r, ShelfSurface::kRadius - w / 2, ShelfSurface::kRadius - w / 2);
        }

    private:
        ShelfSurface* m_surface;
    };
} // namespace

ShelfSurface::ShelfSurface(QWidget* parent)
    : QWidget(parent)
{
    m_tint = new FrostTint(this);
    m_border = new SurfaceBorder(this);
    setAttribute(Qt::WA_TranslucentBackground);
    m_tint->setCornerRadius(kRadius);
    // Each connection has this surface as its context, so it ends when the surface is destroyed.
    connect(&VelmoTheme::shared(), &VelmoTheme::accessibilityChanged, this, [this] { updateMaterial(); });
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, [this] { updateMaterial(); });
    updateMaterial();
}

void ShelfSurface::setEdge(ShelfEdge edge)
{
    m_edge = edge;
    m_tint->setCorners(FrostTint::AllCorners);
    m_tint->update();
}

bool ShelfSurface::glassVisible() const { return !VelmoTheme::reduceTransparency(); }

QString ShelfSurface::material() const
{
    // Clear light needs all three conditions; night or a dark look wins over the clear setting.
    const bool clear = !VelmoTheme::night() && !ViewAppearance::isDarkAppearance(this) && VelmoTheme::clearLight();
    return clear ? QStringLiteral("sidebar") : QStringLiteral("popover");
}

QColor ShelfSurface::borderColor() const { return ViewAppearance::resolved(this, surfaceBorder()); }

qreal ShelfSurface::borderWidth() const { return VelmoTheme::increaseContrast() ? 1.5 : 0.5; }

void ShelfSurface::updateMaterial()
{
    m_tint->update();
    m_border->update();
    updateWindowShape();
}

void ShelfSurface::updateWindowShape()
{
    QWidget* top = window();
    // The mask belongs to the whole window, so it is set only when the surface fills that window.
    // A surface that is itself the window, or differs from it in size, leaves the mask alone.
    if (!top || top == this || top->size() != size())
        return;
    // Clearing matters when compositing starts after a mask was set: the old outline would go on
    // cutting the window.
    if (VelmoTheme::compositing() || size().isEmpty()) {
        top->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    top->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ShelfSurface::resizeEvent(QResizeEvent*)
{
    m_tint->setGeometry(rect());
    m_border->setGeometry(rect());
    // Siblings added since then may lie above the border, so it goes back on top.
    m_border->raise();
    updateWindowShape();
}

void ShelfSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An earlier resize may have come while the window still had another size, so the shape is
    // worked out again once shown.
    updateWindowShape();
    VelmoTheme::blurBehind(this);
}

void ShelfSurface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateMaterial();
}

void ShelfSurface::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // The tint stays at the bottom and the border on top of whatever the shelf adds.
    if (event->type() == QEvent::ChildPolished && m_border)
        m_border->raise();
}

} // namespace velmo
