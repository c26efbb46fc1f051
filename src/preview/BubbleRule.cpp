#include "preview/BubbleRule.h"

#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QPainter>

namespace velmo {

BubbleRule::BubbleRule(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BubbleRule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Half a point: a full pixel at half strength.
    QColor c = ViewAppearance::resolved(this, Colors::velmoCardLine());
    c.setAlphaF(c.alphaF() * 0.5f);
    p.fillRect(rect(), c);
}

} // namespace velmo
