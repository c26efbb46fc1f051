/*
 * Lays out a row of chips inside a sideways scroller and adds paging arrows when the row is too
 * wide. set() swaps the chips, measures the row and fixes the scroller's width from it and
 * m_maxWidth. page() animates the scroller's offset, and offsetChanged leads to updateArrows(),
 * which dims the arrow at the end that has been reached.
 */
#include "preview/PaletteStrip.h"

#include "preview/SidewaysScrollView.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    constexpr int kStripArrowWidth = 24;
    constexpr int kStripHeight = 28;

    void setStripArrowState(VelmoButton* arrow, bool enabled)
    {
        arrow->setEnabled(enabled);
        // The effect is created on the first call and reused afterwards; the arrow owns it.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(arrow);
            arrow->setGraphicsEffect(effect);
        }
        effect->setOpacity(enabled ? 1.0 : 0.3);
    }
} // namespace

PaletteStrip::PaletteStrip(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new SidewaysScrollView;
    // No width until set() has measured some chips.
    m_scroll->setFixedSize(0, kStripHeight);
    m_chips = new QWidget;
    auto* row = new QHBoxLayout(m_chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_scroll->setDocument(m_chips);
    connect(m_scroll, &SidewaysScrollView::offsetChanged, this, &PaletteStrip::updateArrows);

    const auto arrow = [&](const char* symbol, const QString& tip, int direction) {
        auto* button = new VelmoButton(QString(), QString::fromLatin1(symbol), VelmoButton::Style::Quiet);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        connect(button, &VelmoButton::clicked, this, [this, direction] { page(direction); });
        button->setFixedSize(kStripArrowWidth, 26);
        button->hide();
        return button;
    };
    m_back = arrow("chevron.left", QStringLiteral("Previous colours"), -1);
    m_forward = arrow("chevron.right", QStringLiteral("More colours"), 1);

    layout->addWidget(m_back, 0, Qt::AlignVCenter);
    layout->addWidget(m_scroll, 0, Qt::AlignVCenter);
    layout->addWidget(m_forward, 0, Qt::AlignVCenter);
    updateArrows();
}

QList<QWidget*> PaletteStrip::chips() const
{
    // Direct children only, so widgets inside a chip are not taken for chips.
    return m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void PaletteStrip::set(const QList<QWidget*>& chips, bool scrollToStart)
{
    // Read before the chips are replaced and the scroller is resized, as both can affect the
    // offset.
    const qreal noted = m_scroll->offset();
    auto* row = static_cast<QHBoxLayout*>(m_chips->layout());
    for (QWidget* old : this->chips()) {
        row->removeWidget(old);
        // Deleted later because a chip may still be delivering the signal that led here. Clearing
        // its parent takes it out of chips() at once.
        old->deleteLater();
        old->setParent(nullptr);
    }
    // Shown at once: on a strip already on screen a new child would stay hidden until the next event-loop turn,
    // and the row would measure it as empty.
    for (QWidget* chip : chips) {
        row->addWidget(chip, 0, Qt::AlignVCenter);
        chip->show();
    }
    row->activate();
    const QSize fitting = row->sizeHint();
    m_chips->setGeometry(0, 0, fitting.width(), kStripHeight);

    qreal width;
    if (fitting.width() <= m_maxWidth) {
        width = fitting.width();
        m_back->hide();
        m_forward->hide();
    } else {
        // Both arrows take their width from the limit: with a limit of 400, a row of 500 gets 400
        // - 2 * 24 = 352 to scroll in, while a row of 380 fits without arrows.
        width = std::max<qreal>(m_maxWidth - 2 * kStripArrowWidth, 0);
        m_back->show();
        m_forward->show();
    }
    m_scroll->setFixedSize(int(std::floor(width)), kStripHeight);
    // Lets the layout take in the arrows just shown or hidden before adjustSize() uses its size
    // hint.
    layout()->activate();
    adjustSize();

    // Caps the old offset at the new end: a row of 500 in 352 allows at most 148, so 200 becomes
    // 148.
    m_scroll->setOffset(scrollToStart ? 0 : std::min(std::max<qreal>(fitting.width() - width, 0), noted));
    // Called directly too, since the widths can change while the offset stays the same and sends
    // no signal.
    updateArrows();
}

void PaletteStrip::page(int direction)
{
    const qreal visible = m_scroll->width();
    const qreal x = m_scroll->offset();
    // Clamped at both ends: in a row of 500 with 352 visible, a step from 0 aims at 281.6 and
    // stops at 148, and the step back stops at 0.
    const qreal target
        = std::min(std::max<qreal>(m_chips->width() - visible, 0), std::max<qreal>(x + visible * direction * 0.8, 0));
    Motion::animate(m_scroll, "offset", target, VelmoTheme::reduceMotion() ? 0.0 : 0.28);
}

void PaletteStrip::updateArrows()
{
    const qreal x = m_scroll->offset();
    const qreal right = x + m_scroll->width();
    // One pixel of tolerance at each end keeps a fractional offset or the rounded-down width from
    // leaving an arrow enabled with nothing left to scroll.
    setStripArrowState(m_back, x > 1);
    setStripArrowState(m_forward, right < m_chips->width() - 1);
}

} // namespace velmo
