#include "theme/VelmoSwitch.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmo {

VelmoSwitch::VelmoSwitch(const QString& label, QWidget* parent)
    : SoftButton(parent)
{
    setText(label);
    setCheckable(true);
    // A screen reader names the switch by what it turns on: its label, or its row's title (set by the row).
    setAccessibleName(label);
    setAccessibleDescription(QStringLiteral("Off"));
    setFont(ThemeFonts::system(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
        Motion::spring(this, "knob", on ? 1.0 : 0.0, Motion::snappy());
    });
}

void VelmoSwitch::checkStateSet()
{
    // A value set in code (not by a press) shows at once.
    SoftButton::checkStateSet();
    if (!isDown())
        Motion::animate(this, "knob", isChecked() ? 1.0 : 0.0, 0);
}

void VelmoSwitch::setKnob(qreal v)
{
    m_knob = v;
    update();
}

QSize VelmoSwitch::sizeHint() const
{
    const int label = text().isEmpty() ? 0 : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 16 + 12;
    return QSize(label + 38, std::max(22, QFontMetrics(font()).height()));
}

QRectF VelmoSwitch::faceRect() const { return QRectF(width() - 38, (height() - 22) / 2.0, 38, 22); }

QPainterPath VelmoSwitch::focusOutline(const QRectF& rect) const
{
    // Around the track, kept inside the button where the track touches its edge.
    const QRectF ring = faceRect().adjusted(-2.5, -2.5, 2.5, 2.5).intersected(rect.adjusted(1.25, 1.25, -1.25, -1.25));
    QPainterPath path;
    path.addRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    return path;
}

void VelmoSwitch::paintFace(QPainter& p, const QRectF& r)
{
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(ViewAppearance::resolved(this, SettingsPalette::ink()));
        const qreal room = std::max<qreal>(0, r.width() - 38 - 12);
        p.drawText(QRectF(0, 0, room, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room));
    }
    const QRectF face = faceRect();
    QPainterPath track;
    track.addRoundedRect(face, 11, 11);
    const QColor on = SettingsPalette::accent();
    const QColor off = ViewAppearance::resolved(this, Colors::velmoWashStrong());
    const qreal t = std::clamp(m_knob, 0.0, 1.0);
    p.fillPath(track, t >= 0.5 ? on : off);
    if (t < 0.5) {
        // The faint off track alone would vanish into a light row: its edge gives the switch its shape.
        QPainterPath edge;
        edge.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
        p.strokePath(edge, QPen(ViewAppearance::resolved(this, Colors::velmoTertiary()), 1));
    }
    const QRectF knob(face.left() + 2 + t * 16, face.top() + 2, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.18));
    p.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

} // namespace velmo
