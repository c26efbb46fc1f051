/*
 * Draws a pill-shaped button for one colour, a dot beside its hex text, and emits pressed() when
 * it is activated. Mouse, keyboard and assistive technology all end in that one signal; copying is
 * left to whoever is connected. Hover and focus changes request a repaint, and paintEvent() works
 * out the look from the current state each time.
 */
#include "preview/ColorChip.h"

#include "preview/ColorChipAccessible.h"
#include "preview/ImagePalette.h"
#include "theme/Colors.h"
#include "theme/SoftButton.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmo {

// Keeps the low 24 bits, so 0xFF336699 and 0x336699 make the same chip. m_value must be set before
// hex() and sizeHint() are used below.
ColorChip::ColorChip(quint32 value, bool picked, QWidget* parent)
    : QWidget(parent)
    , m_value(value & 0xFFFFFFu)
    , m_picked(picked)
{
    // Assistive technology sees each chip as a button (installed once, before the first chip is asked for).
    static const bool accessibleChips = [] {
        QAccessible::installFactory(&ColorChipAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessibleChips)
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(picked ? QStringLiteral("Picked with the eyedropper · click to copy") : QStringLiteral("Copy ") + hex());
    setAccessibleName(QStringLiteral("Copy colour ") + hex());
    setFixedSize(sizeHint());
}

void ColorChip::accessibilityPerformPress() { Q_EMIT pressed(); }

QString ColorChip::hex() const { return ImagePalette::hex(m_value); }

// Hides QWidget::font(), so that measuring and painting use the same font; it is created once, at
// the first call.
QFont ColorChip::font()
{
    static const QFont chipFont = ThemeFonts::monospaced(11.5, QFont::Medium);
    return chipFont;
}

QSize ColorChip::sizeHint() const
{
    // The text starts at x = 29 and the 36 leave 7 pixels after it: a text 50.2 wide gives 51 + 36
    // = 87.
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(hex()))) + 36, 26);
}

void ColorChip::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void ColorChip::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void ColorChip::mousePressEvent(QMouseEvent* event)
{
    // Taken here so that the release comes back; what counts is where the press is released.
    event->accept();
}

void ColorChip::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A press dragged off the chip and released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pressed();
}

void ColorChip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        Q_EMIT pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewAppearance::resolved(this, Colors::velmoWashStrong()));
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    // At the fixed height of 26 the centre is 13, so the dot spans 6 to 20 downwards and 8 to 22
    // across.
    const QRectF dot(8, bounds.center().y() - 7, 14, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(QRgb(m_value)));
    painter.drawEllipse(dot);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ViewAppearance::resolved(this, Colors::velmoLine()), 0.5));
    // Moved in by half the 0.5 pen, so the line stays within the dot's edge.
    painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
    if (m_picked) {
        painter.setPen(QPen(ViewAppearance::resolved(this, Colors::velmoAccentText()), 1.2));
        // The ring of a picked colour reaches to about x = 25 and stays clear of the text at 29.
        painter.drawEllipse(dot.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
    painter.setFont(font());
    painter.setPen(ViewAppearance::resolved(this, m_hovered ? Colors::velmoInk() : Colors::velmoSecondary()));
    painter.drawText(QRectF(29, 0, bounds.width() - 29, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, hex());
    if (hasFocus()) {
        QPainterPath outline;
        const QRectF ring = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
        outline.addRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        SoftButton::drawFocusRing(painter, outline, this);
    }
}

void ColorChip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // paintEvent() draws the focus ring from hasFocus(), so both focus events repaint.
    update();
}

void ColorChip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace velmo
