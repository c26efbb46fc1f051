#include "theme/KeycapView.h"

#include "theme/Keycap.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace velmo {

KeycapView::KeycapView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeycapView::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize KeycapView::sizeHint() const
{
    const QSizeF s = Keycap::size(m_text);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void KeycapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Keycap::draw(p, m_text, QRectF(QPointF(0, 0), Keycap::size(m_text)), false, this);
}

void KeycapView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace velmo
