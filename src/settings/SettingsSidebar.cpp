/*
 * Paints the sidebar's background, logo, highlight and version text, and lays one child button per
 * section over them for label and click. A click only emits chosen(); setSelected() then moves the
 * selection, with m_selected changing at once and m_highlight gliding after it. Hovering is
 * observed through an event filter on the rows, because the sidebar itself paints the hover shape
 * beneath them. Rows are found by their position in SettingsSections::shown(), the order in which
 * the buttons are created.
 */
#include "settings/SettingsSidebar.h"

#include "theme/LogoView.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/SoftButton.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
    // The first row starts at 46 + 20 + 24 = 90, and each following one 36 lower (row height plus
    // gap).
    constexpr qreal kSidebarPadX = 12;
    constexpr qreal kSidebarTop = 46;
    constexpr qreal kSidebarBottom = 20;
    constexpr qreal kSidebarLogoHeight = 20;
    constexpr qreal kSidebarLogoGap = 24;
    constexpr qreal kSidebarRowHeight = 34;
    constexpr qreal kSidebarRowGap = 2;
} // namespace

// The highlight starts at the enum's value used as a row number, which holds as long as shown()
// lists the sections in enum order.
SettingsSidebar::SettingsSidebar(SettingsSection selected, const QString& version, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_highlight(qreal(selected))
    , m_version(version)
    , m_logo([](QPainter& p, const QRectF& frame, bool dark) {
        // The artwork is drawn in its own units, so it is moved to the frame and scaled evenly by
        // height. Saving and restoring keeps that transform away from the rest of paintEvent().
        p.save();
        p.translate(frame.topLeft());
        const qreal scale = frame.height() / LogoView::kArtHeight;
        p.scale(scale, scale);
        LogoView::drawArtwork(p, dark);
        p.restore();
    })
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_Hover);
    for (SettingsSection section : SettingsSections::shown()) {
        auto* row = new SoftButton(this);
        row->setAccessibleName(SettingsSections::title(section));
        // The rows are one exclusive choice: assistive technology reads the chosen one as checked.
        row->setCheckable(true);
        row->setAutoExclusive(true);
        row->setChecked(section == selected);
        // Without this attribute the row gets no hover events and the filter installed next would
        // see none.
        row->setAttribute(Qt::WA_Hover);
        row->installEventFilter(this);
        // Selection is looked up at paint time, so setSelected() only has to repaint the rows to
        // change accent and weight.
        row->drawLabel = [this, section](QPainter& p, const QRectF& rect) {
            const bool on = section == m_selected;
            const QRectF icon(rect.left() + 10, rect.center().y() - 10, 20, 20);
            const QImage symbol = SymbolImages::symbolImage(SettingsSections::symbol(section), 14,
                on ? SettingsPalette::accent() : ViewAppearance::resolved(this, SettingsPalette::secondary()),
                devicePixelRatioF());
            if (!symbol.isNull()) {
                // The image is measured in device pixels: 28 pixels at a ratio of 2 take up 14
                // here, and the symbol is centred in its 20 by 20 box.
                const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
                p.drawImage(QRectF(icon.center() - QPointF(size.width() / 2, size.height() / 2), size), symbol);
            }
            p.setFont(ThemeFonts::system(13.5, on ? QFont::DemiBold : QFont::Medium));
            p.setPen(ViewAppearance::resolved(this, SettingsPalette::ink()));
            // The text begins 41 from the row's left edge: 10 margin, 20 icon box and 11 gap.
            p.drawText(rect.adjusted(10 + 20 + 11, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                SettingsSections::title(section));
        };
        connect(row, &QAbstractButton::clicked, this, [this, section] { Q_EMIT chosen(section); });
        m_rows.append(row);
    }
}

// A section that is not listed gives index -1, for which value() returns null; callers check for
// that.
SoftButton* SettingsSidebar::row(SettingsSection section) const
{
    return m_rows.value(SettingsSections::shown().indexOf(section));
}

void SettingsSidebar::setSelected(SettingsSection section)
{
    // Choosing the current section again must not restart the spring.
    if (section == m_selected)
        return;
    m_selected = section;
    Motion::spring(this, "highlight", qreal(SettingsSections::shown().indexOf(section)), Motion::smooth());
    // The rows are auto-exclusive siblings, so checking this one unchecks the previous one.
    if (SoftButton* chosenRow = row(section))
        chosenRow->setChecked(true);
    for (SoftButton* each : std::as_const(m_rows))
        each->update();
    update();
}

// Takes fractional rows while the highlight is on its way between two.
void SettingsSidebar::setHighlight(qreal row)
{
    m_highlight = row;
    update();
}

// An empty painter is allowed: paintEvent() then leaves the logo's place blank.
void SettingsSidebar::setLogo(LogoPainter painter)
{
    m_logo = std::move(painter);
    update();
}

QRectF SettingsSidebar::logoFrame() const
{
    return { kSidebarPadX + 10, kSidebarTop, width() - 2 * kSidebarPadX - 10, kSidebarLogoHeight };
}

// Accepts fractions for the moving highlight: row 2 starts at 162, row 3 at 198 and 2.5 at 180.
QRectF SettingsSidebar::rowRect(qreal index) const
{
    const qreal top = kSidebarTop + kSidebarLogoHeight + kSidebarLogoGap;
    return { kSidebarPadX, top + index * (kSidebarRowHeight + kSidebarRowGap), width() - 2 * kSidebarPadX,
        kSidebarRowHeight };
}

// The index after the last row gives the end of the list. With ten rows that is 450, plus 40 for
// the version line and its spacing and 20 at the bottom: 510.
QSize SettingsSidebar::sizeHint() const { return { kWidth, int(rowRect(m_rows.size()).top() + 40 + kSidebarBottom) }; }

void SettingsSidebar::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setGeometry(rowRect(i).toAlignedRect());
}

bool SettingsSidebar::eventFilter(QObject* watched, QEvent* event)
{
    // The cast pointer is only compared, never followed, so an object that is not a row just
    // yields -1.
    const int index = m_rows.indexOf(static_cast<SoftButton*>(watched));
    if (index >= 0 && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        m_hovered
            = event->type() == QEvent::HoverEnter ? std::optional(SettingsSections::shown().at(index)) : std::nullopt;
        update();
    }
    // The event is not consumed, so the button still reacts to the hover itself.
    return QWidget::eventFilter(watched, event);
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor wash = ViewAppearance::resolved(this, SettingsPalette::wash());
    // Weakens the wash relative to its own alpha, so that the full wash of the hover shape still
    // stands out on it.
    wash.setAlphaF(wash.alphaF() * 0.6f);
    p.fillRect(rect(), wash);
    if (m_logo)
        m_logo(p, logoFrame(), ViewAppearance::isDarkAppearance(this));
    // The selected row gets no hover shape, which would otherwise lie under its highlight and
    // darken it.
    if (m_hovered && *m_hovered != m_selected) {
        QPainterPath hover;
        hover.addRoundedRect(rowRect(SettingsSections::shown().indexOf(*m_hovered)), 9, 9);
        p.fillPath(hover, ViewAppearance::resolved(this, SettingsPalette::wash()));
    }
    // Uses the animated position, not m_selected, so the shape slides between rows. The row
    // buttons are children and paint their labels over it.
    QPainterPath highlight;
    highlight.addRoundedRect(rowRect(m_highlight), 9, 9);
    p.fillPath(highlight, ViewAppearance::resolved(this, SettingsPalette::accentSoft()));
    p.setFont(ThemeFonts::system(11, QFont::Medium));
    p.setPen(ViewAppearance::resolved(this, SettingsPalette::tertiary()));
    // Anchored to the bottom edge, so the version stays there however tall the window is.
    p.drawText(QRectF(kSidebarPadX + 10, height() - kSidebarBottom - 20, width() - 2 * kSidebarPadX - 10, 20),
        Qt::AlignLeft | Qt::AlignBottom, m_version);
}

} // namespace velmo
