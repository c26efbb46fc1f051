/*
 * Paints a track and a sliding plate, with child buttons on top that draw the labels and take the
 * clicks. A click only emits chosen(); when the owner answers with setSelected(), the segments are
 * marked and the plate springs over. m_selected changes at once while m_plate follows through
 * fractional positions, so the two differ during the movement. Buttons and plate both take their
 * geometry from segmentRect(), which keeps them aligned.
 */
#include "settings/SegmentedControl.h"

#include "theme/ChoiceGroup.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/SoftButton.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
    constexpr qreal kSegmentTrackInset = 3;
    constexpr qreal kSegmentGap = 2;
    constexpr qreal kSegmentHeight = 30;
} // namespace

SegmentedControl::SegmentedControl(QStringList labels, int selected, QWidget* parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
    , m_selected(selected)
    , m_plate(selected)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (int i = 0; i < m_labels.size(); ++i) {
        auto* segment = new SoftButton(this);
        segment->setAccessibleName(m_labels.at(i));
        // One exclusive choice: assistive technology reads the segments as radio buttons, the chosen one checked.
        segment->setCheckable(true);
        segment->setAutoExclusive(true);
        segment->setCursor(Qt::PointingHandCursor);
        // The label looks up m_selected each time it is painted, so a change of selection needs
        // only a repaint to recolour it.
        segment->drawLabel = [this, i](QPainter& p, const QRectF& rect) {
            p.setFont(ThemeFonts::system(12.5, QFont::Medium));
            p.setPen(ViewAppearance::resolved(
                this, i == m_selected ? SettingsPalette::ink() : SettingsPalette::secondary()));
            p.drawText(rect, Qt::AlignCenter, m_labels.at(i));
        };
        connect(segment, &QAbstractButton::clicked, this, [this, i] { Q_EMIT chosen(i); });
        m_segments.append(segment);
    }
    // The arrows only move the keyboard; Space or Return chooses the segment that has it.
    m_choice = new ChoiceGroup(
        QList<QAbstractButton*>(m_segments.cbegin(), m_segments.cend()),
        [this](const QAbstractButton* segment) { return hasPlate() && m_segments.value(m_selected) == segment; }, this);
    // Called after the ChoiceGroup exists, so that it too learns the starting choice.
    setSelected(selected);
    m_plate = m_selected;
}

void SegmentedControl::setSelected(int index)
{
    // Read before m_selected changes. Going from 0 to 2 springs the plate across; going from -1 to
    // 2 puts it at 2 directly, as there was no visible plate to start from.
    const bool had = hasPlate();
    m_selected = index;
    // Every segment is written, not just the old and new one, so an index outside the range clears
    // them all.
    for (int i = 0; i < m_segments.size(); ++i) {
        SoftButton* segment = m_segments.at(i);
        segment->setProperty("selected", i == index);
        segment->setChoiceChecked(i == index);
    }
    if (m_choice)
        m_choice->update();
    if (hasPlate()) {
        if (had)
            Motion::spring(this, "plate", qreal(index), Motion::smooth());
        else
            m_plate = index; // a first choice shows the plate where it lands
    }
    update();
    for (SoftButton* segment : std::as_const(m_segments))
        segment->update();
}

// Write side of the plate property: the spring calls it for each step, with fractions in between.
void SegmentedControl::setPlate(qreal position)
{
    m_plate = position;
    update();
}

// Shares the width left after insets and gaps equally. With three segments in a width of 310, the
// inner width is 304, two gaps take 4 and each segment gets 100, with left edges at 3, 105 and
// 207. Counting at least one label avoids a division by zero for an empty list.
QRectF SegmentedControl::segmentRect(int index) const
{
    const qreal count = qMax<qsizetype>(1, m_labels.size());
    const qreal inner = width() - 2 * kSegmentTrackInset;
    const qreal each = (inner - kSegmentGap * (count - 1)) / count;
    return { kSegmentTrackInset + index * (each + kSegmentGap), kSegmentTrackInset, each, kSegmentHeight };
}

QColor SegmentedControl::plateShadow() const
{
    return QColor(0, 0, 0, ViewAppearance::isDarkAppearance(this) ? 77 : 20);
}

QSize SegmentedControl::sizeHint() const
{
    // Three segments ask for 270 by 36 and accept 144 by 36 as the minimum below.
    return { int(m_labels.size() * 90), int(kSegmentHeight + 2 * kSegmentTrackInset) };
}

QSize SegmentedControl::minimumSizeHint() const
{
    return { int(m_labels.size() * 48), int(kSegmentHeight + 2 * kSegmentTrackInset) };
}

void SegmentedControl::resizeEvent(QResizeEvent*) { place(); }

void SegmentedControl::place()
{
    // Fractional edges are rounded outwards to whole pixels, so a button covers its whole segment.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setGeometry(segmentRect(i).toAlignedRect());
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(track, ViewAppearance::resolved(this, SettingsPalette::wash()));
    if (!hasPlate())
        return;
    const QRectF first = segmentRect(0);
    // One step is a segment plus its gap. In the 310 wide example a plate at 1.5 starts at 3 + 1.5
    // * 102 = 156, halfway between 105 and 207.
    QRectF plate = first.translated(m_plate * (first.width() + kSegmentGap), 0);
    QPainterPath shadow;
    // The shadow lies one pixel lower and half a pixel wider on each side; the face painted over
    // it leaves just a soft rim.
    shadow.addRoundedRect(plate.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5), 8, 8);
    p.fillPath(shadow, plateShadow());
    QPainterPath face;
    face.addRoundedRect(plate, 8, 8);
    p.fillPath(face, ViewAppearance::resolved(this, SettingsPalette::card()));
}

} // namespace velmo
