/*
 * Builds a picture's palette row: the chip strip and the eyedropper toggle side by side, both
 * reachable through accessors.
 */
#include "preview/EyedropperRow.h"

#include "preview/PaletteStrip.h"
#include "theme/VelmoButton.h"

#include <QHBoxLayout>

namespace velmo {

EyedropperRow::EyedropperRow(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Created without a parent; addWidget() below makes the row the parent, which then deletes it.
    m_strip = new PaletteStrip;
    m_dropper = new VelmoButton(QString(), QStringLiteral("eyedropper"), VelmoButton::Style::Quiet);
    m_dropper->setFixedSize(30, 30);
    m_dropper->setToolTip(QStringLiteral("Eyedropper: take a colour from the picture"));
    // The button has no text, so its spoken name is set here.
    m_dropper->setAccessibleName(QStringLiteral("Pick a colour with the eyedropper"));
    m_dropper->setToggle(true); // checked while a pick runs
    layout->addWidget(m_strip, 0, Qt::AlignVCenter);
    layout->addWidget(m_dropper, 0, Qt::AlignVCenter);
}

} // namespace velmo
