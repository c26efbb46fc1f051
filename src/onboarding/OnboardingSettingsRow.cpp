/*
 * Paints a picture of a settings entry from one bool that is fixed at construction. The geometry
 * runs one way: the row is placed from the widget's height, the capsule from the row and the knob
 * from the capsule. Painting uses those same functions, so knobRect() answers exactly where the
 * knob is drawn. To show the other state, a new row has to be built.
 */
#include "onboarding/OnboardingSettingsRow.h"

#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace velmo {

OnboardingSettingsRow::OnboardingSettingsRow(bool on, QWidget* parent)
    : QWidget(parent)
    , m_on(on)
{
    // The fixed size, 400 by 74, is what the offsets below are measured against.
    setFixedSize(sizeHint());
    setAccessibleName(
        PlatformTexts::keyAccessRowPath() + QStringLiteral(": ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
}

// At height 74 the row runs from y 20 to 68: 6 stay free below it, and the path line above has 0
// to 16.
QRectF OnboardingSettingsRow::rowRect() const { return QRectF(0, height() - 48 - 6, width(), 48); }

QRectF OnboardingSettingsRow::capsuleRect() const
{
    const QRectF row = rowRect();
    // QRectF::right() is x plus width, so with a row 400 wide the capsule spans x 352 to 386.
    return QRectF(row.right() - 14 - 34, row.center().y() - 10, 34, 20);
}

QRectF OnboardingSettingsRow::knobRect() const
{
    const QRectF capsule = capsuleRect();
    // The knob keeps 2 from the capsule's edge: x 368 to 384 when on, 354 to 370 when off.
    return QRectF(m_on ? capsule.right() - 18 : capsule.left() + 2, capsule.top() + 2, 16, 16);
}

void OnboardingSettingsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(ThemeFonts::system(11.5));
    painter.setPen(ViewAppearance::resolved(this, SettingsPalette::tertiary()));
    painter.drawText(
        QRectF(4, 0, width() - 4, 16), Qt::AlignLeft | Qt::AlignVCenter, PlatformTexts::keyAccessRowPath());

    const QRectF row = rowRect();
    painter.setPen(QPen(ViewAppearance::resolved(this, SettingsPalette::line()), 1));
    painter.setBrush(ViewAppearance::resolved(this, SettingsPalette::card()));
    // The half-unit inset puts the 1-wide outline on whole pixels and inside the widget.
    painter.drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRectF icon(row.left() + 14, row.center().y() - 12, 24, 24);
    QApplication::windowIcon().paint(&painter, icon.toRect());
    painter.setFont(ThemeFonts::system(13, QFont::Medium));
    painter.setPen(ViewAppearance::resolved(this, SettingsPalette::ink()));
    painter.drawText(QRectF(icon.right() + 10, row.top(), 200, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Velmo"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? SettingsPalette::accent() : ViewAppearance::resolved(this, Colors::velmoWashStrong()));
    painter.drawRoundedRect(capsuleRect(), 10, 10);
    painter.setBrush(QColor(0, 0, 0, 46));
    // The shadow is the knob's circle half a unit lower and goes first, so the white knob covers
    // all but its lower rim.
    painter.drawEllipse(knobRect().translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect());
}

} // namespace velmo
