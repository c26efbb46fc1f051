/*
 * Shows one set of child widgets in two states and paints the capsule, border and glow behind
 * them. setExpanded stores the state first, then resets the fades, lays the parts out and calls
 * updateStyle, which picks the keycap or the clear button from the field's text and animates
 * glowOpacity. paintEvent works out its colours from the same flags. Button presses leave as
 * signals and change neither m_expanded nor m_focused; the box does not watch the field's focus,
 * so its user has to report it through updateStyle.
 */
#include "theme/SearchBox.h"

#include "theme/Colors.h"
#include "theme/Keycap.h"
#include "theme/KeycapView.h"
#include "theme/Motion.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace velmo {

namespace {
    const QString kDefaultHint = QStringLiteral("Ctrl+F");

    QString filterSymbol(bool active)
    {
        return active ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                      : QStringLiteral("line.3.horizontal.decrease");
    }
} // namespace

SearchBox::SearchBox(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_shortcutHint(kDefaultHint)
    , m_icon(new QLabel(this))
    , m_key(new KeycapView(kDefaultHint, this))
    , m_clear(new VelmoButton(QString(), QStringLiteral("xmark.circle.fill"), VelmoButton::Style::Quiet))
    , m_activate(new VelmoButton(QString(), QStringLiteral("magnifyingglass"), VelmoButton::Style::Quiet))
    , m_filter(new VelmoButton(QString(), filterSymbol(false), VelmoButton::Style::Quiet))
{
    setAttribute(Qt::WA_TranslucentBackground);

    m_field->setPlaceholderText(QStringLiteral("Search your clipboard"));
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QFont f = font();
    f.setPointSizeF(13);
    m_field->setFont(f);
    m_field->setAccessibleName(QStringLiteral("Search clipboard history"));

    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_filter->setAccessibleName(QStringLiteral("Filter by app or date"));
    m_filter->setToggle(true); // checked while a filter is in force
    m_filter->setToolTip(QStringLiteral("Filter by app or date"));
    m_activate->setAccessibleName(QStringLiteral("Search clipboard history"));
    m_activate->setToolTip(QStringLiteral("Search"));

    connect(m_clear, &VelmoButton::clicked, this, &SearchBox::clearPressed);
    connect(m_filter, &VelmoButton::clicked, this, [this] { Q_EMIT filterPressed(m_filter); });
    connect(m_activate, &VelmoButton::clicked, this, &SearchBox::activatePressed);

    // Typing can turn an empty field into a filled one or back, so the keycap and the clear button
    // are chosen again. The focus state is passed through unchanged.
    connect(m_field, &QLineEdit::textChanged, this, [this] { updateStyle(m_focused); });

    // Stacking order: icon, field, filter, key, clear, activate.
    m_filter->setParent(this);
    // The filter was just put on top by setParent, so the keycap has to be raised over it again.
    // These buttons were made without a parent, and setParent also gives them their owner.
    m_key->raise();
    m_clear->setParent(this);
    m_activate->setParent(this);
    setExpanded(false);
}

SearchBox::~SearchBox()
{
    // The waiting callback uses this box's members, so it is cancelled before they go.
    if (m_fadeIn)
        ThemeClock::get().cancel(m_fadeIn);
}

bool SearchBox::darkLook() const { return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this); }

void SearchBox::setShortcutHint(const QString& text)
{
    // The full text is kept here. layoutParts may show a shortened copy, and starts from this one
    // again when the box grows.
    m_shortcutHint = text;
    m_key->updateGeometry();
    m_key->update();
    layoutParts();
}

void SearchBox::setFilterActive(bool on)
{
    // A click on the filter button only emits filterPressed; m_filterActive changes here alone,
    // together with the symbol and the selected look.
    m_filterActive = on;
    m_filter->setSelected(on);
    m_filter->setSymbol(filterSymbol(on));
    m_filter->update();
}

qreal SearchBox::alphaOf(const QWidget* part)
{
    // Only an opacity effect counts. A part with no effect, or with another kind, reads as fully
    // opaque.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(part->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

void SearchBox::setExpanded(bool expanded)
{
    // Set before the rest, because updateStyle and the delayed fade both read it. The keycap and
    // the clear button are missing from the list below, since their visibility also depends on the
    // text.
    m_expanded = expanded;
    m_activate->setVisible(!expanded);
    m_icon->setVisible(expanded);
    m_field->setVisible(expanded);
    m_filter->setVisible(expanded);
    // Expanding starts the parts at 0 so that they can fade in later; collapsing puts them back to
    // 1 at once.
    const double alpha = expanded ? 0.0 : 1.0;
    for (QWidget* part :
        { static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_key), static_cast<QWidget*>(m_filter) })
        Motion::fade(part, alpha, 0);
    // A quick second call must not leave the earlier fade waiting, or two would run for one
    // expansion.
    if (m_fadeIn) {
        ThemeClock::get().cancel(m_fadeIn);
        m_fadeIn = 0;
    }
    if (expanded) {
        const auto delay = Scheduler::Duration(VelmoTheme::reduceMotion() ? 0 : 70);
        m_fadeIn = ThemeClock::get().after(delay, this, [this] {
            // The task has run, so its id is cleared first; otherwise a later call or the
            // destructor would cancel a finished task.
            m_fadeIn = 0;
            if (!m_expanded)
                return;
            for (QWidget* part :
                { static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_key), static_cast<QWidget*>(m_filter) })
                Motion::fade(part, 1.0, 0.2);
        });
    }
    layoutParts();
    // Each change of state starts unfocused in look, even when the field has the keyboard. Call
    // updateStyle(true) after setExpanded, not before.
    updateStyle(false);
}

QColor SearchBox::background() const
{
    if (!m_expanded)
        return ViewAppearance::resolved(this, Colors::velmoWash());
    return darkLook() ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor(Qt::white);
}

qreal SearchBox::borderWidth() const
{
    if (!m_expanded)
        return 0;
    return m_focused ? 1.0 : 0.5;
}

QColor SearchBox::borderColor() const
{
    if (m_focused) {
        QColor c = Colors::velmoBlue();
        c.setAlphaF(0.55f);
        return c;
    }
    return ViewAppearance::resolved(this, Colors::velmoLine());
}

void SearchBox::updateStyle(bool focused)
{
    m_focused = focused;
    const bool empty = m_field->text().isEmpty();
    // The keycap and the clear button share the right end, so at most one is visible, and neither
    // is when collapsed.
    m_key->setVisible(m_expanded && empty);
    m_clear->setVisible(m_expanded && !empty);
    Motion::animate(this, "glowOpacity", focused && m_expanded ? 0.35 : 0.0, 0.18, Motion::curve());
    update();
}

void SearchBox::setGlowOpacity(qreal o)
{
    m_glowOpacity = o;
    update();
}

void SearchBox::layoutParts()
{
    const int w = width();
    const int h = height();
    // A shortcut too long for the box is cut short in its keycap, so that the field keeps its 40 points.
    const qreal maxKey = std::max(18.0, w - 111.0);
    // The 111 taken off above is 31 before the field, 40 for the field, a gap of 2, 24 for the
    // filter and 14 around the keycap.
    QString shown = m_shortcutHint;
    if (Keycap::size(shown).width() > maxKey)
        shown = QFontMetricsF(Keycap::font()).elidedText(shown, Qt::ElideRight, maxKey - 11);
    if (m_key->text() != shown)
        m_key->setText(shown);
    const QSizeF k = Keycap::size(shown);
    const int kw = int(std::ceil(k.width()));
    const int kh = int(std::ceil(k.height()));
    m_activate->setGeometry(0, 0, 32, h);
    m_icon->setGeometry(9, (h - 15) / 2, 15, 15);
    m_key->setGeometry(w - kw - 8, (h - kh) / 2, kw, kh);
    m_clear->setGeometry(w - 28, (h - 24) / 2, 24, 24);
    // The filter keeps clear of whichever part is at the right end: 32 is the clear button's 24
    // plus 4 on each side. At width 240 with a keycap 40 wide, the filter starts at 240 - 54 - 24
    // = 162 and the field is 162 - 33 = 129 wide.
    const int filterX = w - std::max(32, kw + 14) - 24;
    m_filter->setGeometry(filterX, (h - 24) / 2, 24, 24);
    // The field sits a point and a half below the centre line.
    m_field->setGeometry(31, int(std::lround((h - 20) / 2.0 + 1.5)), std::max(filterX - 33, 40), 20);
    const QColor tint = ViewAppearance::resolved(this, Colors::velmoSecondary());
    // The tint is baked into the pixmap, so a change of look or of pixel ratio needs a new image,
    // not just a repaint.
    m_icon->setPixmap(QPixmap::fromImage(
        SymbolImages::symbolImage(QStringLiteral("magnifyingglass"), 13, tint, devicePixelRatioF())));
    m_icon->setAlignment(Qt::AlignCenter);
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Text, ViewAppearance::resolved(this, Colors::velmoInk()));
    pal.setColor(QPalette::PlaceholderText, ViewAppearance::resolved(this, Colors::velmoTertiary()));
    m_field->setPalette(pal);
}

void SearchBox::resizeEvent(QResizeEvent*) { layoutParts(); }

void SearchBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The icon and the field's palette hold resolved colours, which layoutParts sets, so it
        // runs here although no size changed.
        layoutParts();
        updateStyle(m_focused);
    }
}

void SearchBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 left free on each side is room for the glow.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = std::min(16.0, r.height() / 2);
    if (m_glowOpacity > 0) {
        // The glow: the blue spread a few points around the capsule, fainter outwards.
        QColor blue = Colors::velmoBlue();
        p.setPen(Qt::NoPen);
        for (int i = 3; i >= 1; --i) {
            // Each layer has the same faint alpha and the larger ones lie beneath, so the colour
            // builds up towards the capsule. The layers reach 2.1, 1.4 and 0.7 outwards; at a glow
            // of 0.35 each has an alpha of about 0.12.
            blue.setAlphaF(float(m_glowOpacity / 3));
            p.setBrush(blue);
            const qreal d = i * 0.7;
            p.drawRoundedRect(r.adjusted(-d, -d, d, d), radius + d, radius + d);
        }
    }
    p.setBrush(background());
    const qreal bw = borderWidth();
    // Qt draws a pen of width 0 as a one-pixel line, so no border needs NoPen.
    p.setPen(bw > 0 ? QPen(borderColor(), bw) : QPen(Qt::NoPen));
    // A pen straddles its path, so moving in by half its width keeps the whole border inside the
    // capsule.
    const qreal inset = bw / 2;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace velmo
