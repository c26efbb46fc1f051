/*
 * Keeps a button's look in member fields and redraws it from them: setters store a value and ask
 * for a repaint, and those that change the wanted width also have the layout measure again. Input
 * events drive two animated numbers, press scale and hover opacity, whose setters repaint at each
 * step. Painting runs from back to front: plates, highlights, symbol, title, count, accessory, and
 * last a metal ring that resize, show and change events create or remove. The measuring methods
 * and the painting work out the same offsets separately, so their constants have to change
 * together.
 */
#include "theme/VelmoButton.h"

#include "model/Clip.h"
#include "theme/Colors.h"
#include "theme/MetalRing.h"
#include "theme/Motion.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoButtonAccessible.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace velmo {

namespace {
    // Built on the first call and kept. Measuring and painting both take the font from here, so
    // the room reserved for the count matches the text drawn in it.
    const QFont& countFont()
    {
        static const QFont f = ThemeFonts::system(11, QFont::Medium);
        return f;
    }
    const QFont& accessoryFont()
    {
        static const QFont f = ThemeFonts::system(11, QFont::Normal);
        return f;
    }
    qreal textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
    QColor withAlpha(QColor c, qreal a)
    {
        c.setAlphaF(a);
        return c;
    }
    // Moves each channel the fraction f of its way to 1 and keeps the alpha: 0.24 with f = 0.18
    // gives 0.24 + 0.76 * 0.18 = 0.377. With f between 0 and 1 no channel can leave its range.
    QColor towardWhite(const QColor& c, qreal f)
    {
        return QColor::fromRgbF(c.redF() + (1 - c.redF()) * f, c.greenF() + (1 - c.greenF()) * f,
            c.blueF() + (1 - c.blueF()) * f, c.alphaF());
    }
} // namespace

VelmoButton::VelmoButton(const QString& title, const std::optional<QString>& symbol, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_symbol(symbol)
{
    // Assistive technology sees tabs, menu rows and toggles as such (installed once, before the first button
    // is asked for).
    static const bool accessibleButtons = [] {
        QAccessible::installFactory(&VelmoButtonAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessibleButtons)
    setText(title);
    // titleFont() returns this widget font, so title widths, eliding and drawing all follow what
    // is set here.
    setFont(ThemeFonts::system(style == Style::Menu ? 13 : 12, QFont::Medium));
    // Tab reaches the button, but a click does not take the keyboard away from the widget that has
    // it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // An empty title leaves this name empty; VelmoButtonAccessible::text then falls back to the
    // button's text or its tooltip.
    setAccessibleName(title);
}

VelmoButton::~VelmoButton() = default;

// For changes that enter sizeHint(): symbol, accessory, count and dot. updateGeometry() makes a
// parent layout ask for the hint again, which update() alone would not do. Setters that change
// only colours or images call just update().
void VelmoButton::invalidateSize()
{
    ++m_sizeInvalidations;
    updateGeometry();
    update();
}

void VelmoButton::setSymbol(const std::optional<QString>& symbol)
{
    m_symbol = symbol;
    invalidateSize();
}

void VelmoButton::setAccessory(const QString& text)
{
    m_accessory = text;
    invalidateSize();
}

void VelmoButton::setCount(const QString& count)
{
    if (count == m_count)
        return;
    m_count = count;
    invalidateSize();
}

void VelmoButton::setSelected(bool on)
{
    const bool changed = on != m_selected;
    // Stored before the events below go out, because a listener may ask for the state at once and
    // VelmoButtonAccessible::state reads it from isSelected().
    m_selected = on;
    update();
    if (!changed)
        return;
    // A tab's choice goes out as a selection (its selected state), a toggle's as its checked state.
    if (m_style == Style::Tab) {
        QAccessibleEvent event(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    } else if (m_toggle) {
        QAccessible::State states;
        // In a state change event the set bit names the state that changed, not its new value, so
        // it is true for switching off as well. The listener reads the new value from the
        // interface.
        states.checked = true;
        QAccessibleStateChangeEvent event(this, states);
        QAccessible::updateAccessibility(&event);
    }
}

void VelmoButton::setDestructive(bool on)
{
    m_destructive = on;
    update();
}

void VelmoButton::setRowHighlighted(bool on)
{
    const bool changed = on != m_rowHighlighted;
    m_rowHighlighted = on;
    // The highlighted row wears the hover look, but hoverChanged is not emitted here: that signal
    // comes from the pointer events only.
    setHover(on);
    // A focus event goes out only for a row that has just become highlighted and can be seen;
    // repeated calls and switching off stay silent. The flag is already set by then, so the row
    // reports itself as focused when asked.
    if (changed && on && isVisible()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void VelmoButton::setDotColor(const std::optional<QColor>& color)
{
    m_dotColor = color;
    invalidateSize();
}

void VelmoButton::setIconImage(const QImage& image)
{
    m_iconImage = image;
    update();
}

void VelmoButton::setTint(const std::optional<QColor>& color)
{
    m_tint = color;
    update();
}

void VelmoButton::setDropHandler(DropHandler handler)
{
    m_dropHandler = std::move(handler);
    // Tests the member, since the parameter has been moved from. An empty handler switches drops
    // off again.
    setAcceptDrops(bool(m_dropHandler));
}

void VelmoButton::setPressScale(qreal s)
{
    m_pressScale = s;
    update();
}

void VelmoButton::setHoverOpacity(qreal o)
{
    m_hoverOpacity = o;
    update();
}

QFont VelmoButton::titleFont() const { return font(); }
qreal VelmoButton::titleWidth() const { return textWidth(titleFont(), text()); }

// The fixed 44 or 24 covers margins, symbol and gap. A title of 50.3 with a count 6.5 wide and a
// symbol gives ceil(50.3 + 11.5) + 44 = 106. Neither side goes below 32, so a button without text
// stays at least square.
QSize VelmoButton::sizeHint() const
{
    const qreal countPart = m_count.isEmpty() ? 0 : textWidth(countFont(), m_count) + 5;
    const qreal dotPart = m_dotColor ? 14 : 0;
    int width = int(std::ceil(titleWidth() + countPart + dotPart)) + (m_symbol ? 44 : 24);
    if (!m_accessory.isEmpty())
        width += 24;
    return QSize(std::max(width, 32), 32);
}

bool VelmoButton::darkLook() const { return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this); }

bool VelmoButton::capsule() const
{
    return m_style == Style::Quiet || m_style == Style::Pill || m_style == Style::Primary || m_style == Style::Tab;
}

// Half the height gives fully round ends: 16 at a height of 32. The inset outlines in paintEvent
// subtract their inset from this radius (7 becomes 6 or 5.5) to stay parallel to the plate, so
// they have to follow a change here.
qreal VelmoButton::styleRadius() const { return capsule() ? height() / 2.0 : 7.0; }

// The order of the tests is the precedence: disabled wins over a tint, and a tint over everything
// the style decides. Primary, Menu, Tool and Tab return inside the switch, so the destructive,
// selected and hovered tests after it serve Quiet and Pill only.
QColor VelmoButton::foreground() const
{
    using namespace Colors;
    const auto r = [this](const AdaptiveColor& c) { return ViewAppearance::resolved(this, c); };
    if (!isEnabled())
        return r(velmoTertiary());
    if (m_tint)
        return *m_tint;
    const bool dark = darkLook();
    switch (m_style) {
    case Style::Primary:
        return Qt::white;
    case Style::Menu:
        return m_destructive ? systemRed() : r(velmoInk());
    case Style::Tool:
        if (m_selected)
            return dark ? r(velmoAccentText()) : r(velmoInk());
        return m_hovered ? r(velmoInk()) : r(velmoTertiary());
    case Style::Tab:
        if (m_selected)
            return dark ? r(velmoAccentText()) : r(velmoInk());
        if (m_hovered)
            return r(velmoInk());
        // Only the exact text "0" dims an idle tab; an empty count keeps the normal colour.
        return m_count == QLatin1String("0") ? r(velmoTertiary()) : r(velmoSecondary());
    case Style::Quiet:
    case Style::Pill:
        break;
    }
    if (m_destructive)
        return systemRed();
    if (m_selected)
        return r(velmoAccentText());
    return m_hovered ? r(velmoInk()) : r(velmoSecondary());
}

void VelmoButton::setHover(bool on)
{
    m_hovered = on;
    // Primary and Tab never get the hover plate. They show the pointer in other ways, Primary by a
    // lighter gradient and Tab by its text colour, and so need the plain update() below even when
    // the opacity stays at 0.
    const qreal target = on && m_style != Style::Primary && m_style != Style::Tab ? 1 : 0;
    // The name is that of the Q_PROPERTY declared in the header; renaming the property means
    // changing this string too, and likewise "pressScale" in springScale().
    Motion::animate(this, "hoverOpacity", target, on ? 0.1 : 0.22);
    update();
}

void VelmoButton::springScale(qreal to, double stiffness, double damping)
{
    Motion::spring(this, "pressScale", to, { stiffness, damping });
}

void VelmoButton::pop()
{
    if (VelmoTheme::reduceMotion())
        return;
    // Grows about 40 ms after the call and turns back 110 ms later. Both timers have the button as
    // context, so they are dropped if it is destroyed in the meantime.
    QTimer::singleShot(40, this, [this] {
        springScale(1.22, 520, 36);
        QTimer::singleShot(110, this, [this] { springScale(1.0, 420, 24); });
    });
}

void VelmoButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (!isEnabled())
        return;
    setHover(true);
    Q_EMIT hoverChanged(true);
}

void VelmoButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Runs without an enabled test, unlike entering, so a button disabled under the pointer still
    // loses its hover look. A listener can therefore get false without a true before it.
    setHover(false);
    Q_EMIT hoverChanged(false);
}

void VelmoButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const qreal down = m_style == Style::Pill || m_style == Style::Primary ? 0.97
            : m_style == Style::Tab                                            ? 0.96
            : m_style == Style::Menu                                           ? 1.0
                                                                               : 0.9;
        // Menu rows keep their size when pressed, and mouseReleaseEvent leaves them out of the
        // spring back for the same reason.
        if (down != 1.0)
            springScale(down, 520, 36);
    }
    QAbstractButton::mousePressEvent(event);
}

void VelmoButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPointer<VelmoButton> self(this);
    QAbstractButton::mouseReleaseEvent(event); // may emit clicked, whose receiver may delete the button
    if (self && m_style != Style::Menu)
        springScale(1.0, 420, 24);
}

void VelmoButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&VelmoButton::rightClicked))) {
        Q_EMIT rightClicked();
        event->accept();
        return;
    }
    QAbstractButton::contextMenuEvent(event);
}

void VelmoButton::setDropTargeted(bool on)
{
    const bool changed = on != m_dropTargeted;
    m_dropTargeted = on;
    update();
    if (changed)
        Q_EMIT dropTargetChanged(on);
}

bool VelmoButton::performDrop(const QByteArray& ids, bool fromThisProcess)
{
    // The first test also keeps an empty handler from being called, which would throw; without a
    // handler the drop counts as refused.
    return m_dropHandler && m_dropHandler(ids, fromThisProcess);
}

bool VelmoButton::acceptsDrag(const QDropEvent* event) const
{
    // A drag from another program has no source object here.
    return m_dropHandler && event->source() && event->mimeData()
        && event->mimeData()->hasFormat(QString::fromLatin1(clipIdsMimeType));
}

void VelmoButton::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    setDropTargeted(true);
    springScale(1.08, 420, 24);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void VelmoButton::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    springScale(1.0, 520, 36);
    event->accept();
}

void VelmoButton::dropEvent(QDropEvent* event)
{
    // Highlight and scale are reset before the drop is judged, because no leave event follows a
    // drop: a refused one would otherwise leave the button lit and enlarged.
    setDropTargeted(false);
    springScale(1.0, 520, 36);
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    // A drag of this program carries its source object; one of another process has none.
    if (performDrop(event->mimeData()->data(QString::fromLatin1(clipIdsMimeType)), event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void VelmoButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void VelmoButton::keyPressEvent(QKeyEvent* event)
{
    // Return presses the button that has the keyboard, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled()) {
        // The click may run a receiver that deletes the button, so nothing after it touches a
        // member. The modifier test above lets the keypad's Enter through, while Ctrl+Return and
        // the like go on to the base class.
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VelmoButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void VelmoButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    updateRing();
}

void VelmoButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    updateRing();
}

void VelmoButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        // Glyphs are stored already coloured, and a new palette or parent may resolve the colours
        // differently, so the old images are dropped instead of piling up.
        m_glyphCache.clear();
        updateRing();
        update();
    }
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_hovered)
        update();
}

// Makes the ring fit the present state and can be called at any time. The ring exists only for a
// Primary button that sits inside another widget, has a width and looks dark; otherwise it is
// deleted and the pointer cleared, which is what paintEvent tests.
void VelmoButton::updateRing()
{
    if (m_style == Style::Primary && window() != this && width() > 0 && darkLook()) {
        if (!m_ring)
            m_ring = new MetalRing(MetalRing::Finish::Silver, Qt::white, this);
        m_ring->setHost(this);
        m_ring->fit(QSizeF(size()), height() / 2.0, 0.75);
        return;
    }
    delete m_ring;
    m_ring = nullptr;
}

QImage VelmoButton::glyph(const QString& name, const QColor& color, qreal size)
{
    // The key joins name, colour with alpha and size, as in "name-#ff102030-14", so a hover or
    // selection colour gets its own entry. A null image is stored too, and the same failed lookup
    // is not repeated; the caller tests for it.
    const QString key
        = name + QLatin1Char('-') + color.name(QColor::HexArgb) + QLatin1Char('-') + QString::number(size);
    auto it = m_glyphCache.find(key);
    if (it != m_glyphCache.end())
        return *it;
    const QImage image = SymbolImages::symbolImage(name, size, color, devicePixelRatioF());
    m_glyphCache.insert(key, image);
    return image;
}

// Centres dot, symbol, title and count as one group in the space left of the accessory, but never
// closer than 8 to the edge. A Pill 120 wide with a symbol and a title of 50 has left = (120 - 71)
// / 2 = 24.5, so the title starts at 24.5 + 7 + 14 = 45.5. Menu rows start at a fixed 10.
qreal VelmoButton::titleX() const
{
    const qreal glyphSize = m_style == Style::Tool ? 13 : 14;
    const qreal gap = text().isEmpty() ? 0 : (m_style == Style::Menu ? 10 : 7);
    // In a menu an icon or a dot takes the same column as a symbol, so titles of such rows line up
    // at 10 + 10 + 14 = 34.
    const bool reserves = m_symbol || (m_style == Style::Menu && (!m_iconImage.isNull() || m_dotColor));
    const qreal glyphWidth = reserves ? gap + glyphSize : 0;
    const qreal dotWidth = m_style != Style::Menu && m_dotColor ? 14 : 0;
    const qreal countWidth = m_count.isEmpty() ? 0 : textWidth(countFont(), m_count) + 5;
    // The 18 is the margin of 10 that paintEvent leaves right of the accessory plus 8 between it
    // and the title.
    const qreal accessoryWidth = m_accessory.isEmpty() ? 0 : textWidth(accessoryFont(), m_accessory) + 18;
    const qreal ownGlyph = m_symbol ? gap + glyphSize : 0;
    const qreal left = m_style == Style::Menu
        ? 10
        : std::max<qreal>(8, (width() - (titleWidth() + dotWidth + ownGlyph + countWidth) - accessoryWidth) / 2);
    return left + dotWidth + glyphWidth;
}

qreal VelmoButton::titleRoom() const
{
    const qreal accessoryWidth = m_accessory.isEmpty() ? 0 : textWidth(accessoryFont(), m_accessory) + 18;
    return std::max<qreal>(0, width() - titleX() - (m_accessory.isEmpty() ? 6 : accessoryWidth));
}

// The reverse of titleRoom(): with the title at 34, 80 wide and no accessory, the answer is 34 +
// 80 + 6 = 120, and at 120 the room is again 80. This holds for menu rows because their titleX()
// does not depend on the present width.
int VelmoButton::wholeRowWidth() const
{
    const qreal accessoryWidth = m_accessory.isEmpty() ? 6 : textWidth(accessoryFont(), m_accessory) + 18;
    return int(std::ceil(titleX() + titleWidth() + accessoryWidth));
}

QString VelmoButton::shownTitle() const
{
    return QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRoom());
}

void VelmoButton::paintEvent(QPaintEvent*)
{
    using namespace Colors;
    const auto r = [this](const AdaptiveColor& c) { return ViewAppearance::resolved(this, c); };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    if (bounds.isEmpty())
        return;
    if (m_pressScale != 1.0) {
        // Moves the centre to the origin, scales and moves back, so the button grows and shrinks
        // around its middle. All that follows, the ring included, is drawn under this transform.
        p.translate(bounds.center());
        p.scale(m_pressScale, m_pressScale);
        p.translate(-bounds.center());
    }
    const bool dark = darkLook();
    const qreal radius = styleRadius();
    QPainterPath plate;
    plate.addRoundedRect(bounds, radius, radius);

    // The soft hover plate.
    if (m_hoverOpacity > 0) {
        p.save();
        p.setOpacity(m_hoverOpacity);
        p.fillPath(plate, r(velmoWash()));
        p.restore();
    }

    // 1. The style's plate.
    switch (m_style) {
    case Style::Quiet:
    case Style::Tool:
        if (m_selected && !dark) {
            p.fillPath(plate, velmoPaper());
            p.strokePath(plate, QPen(QColor::fromRgbF(0, 0, 0, 0.08), 0.5));
        } else if (m_selected) {
            p.fillPath(plate, r(velmoAccentSoft()));
        }
        break;
    case Style::Pill:
        p.fillPath(plate, r(velmoWash()));
        break;
    case Style::Primary: {
        QColor first = dark ? QColor::fromRgbF(0.27, 0.30, 0.39) : QColor::fromRgbF(0.24, 0.24, 0.24);
        QColor second = dark ? QColor::fromRgbF(0.12, 0.14, 0.21) : QColor::fromRgbF(0.09, 0.09, 0.09);
        const qreal highlight = dark ? 0.1 : 0.32;
        if (m_hovered && isEnabled()) {
            first = towardWhite(first, 0.18);
            second = towardWhite(second, 0.12);
        }
        // Runs from bottom to top, so the lighter first colour lies at the lower edge.
        QLinearGradient g(bounds.bottomLeft(), bounds.topLeft());
        g.setColorAt(0, first);
        g.setColorAt(1, second);
        p.fillPath(plate, g);
        p.save();
        // Keeps the highlight line, which is shifted down by half a pixel, inside the plate's
        // round shape.
        p.setClipPath(plate);
        const QRectF inner = bounds.adjusted(1.5, 1.5, -1.5, -1.5).translated(0, 0.5);
        const qreal innerRadius = capsule() ? height() / 2.0 - 1.5 : 5.5;
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, std::max<qreal>(innerRadius, 0), std::max<qreal>(innerRadius, 0));
        p.restore();
        break;
    }
    case Style::Menu:
    case Style::Tab:
        break;
    }

    // 2. Drop highlight.
    if (m_dropTargeted) {
        p.fillPath(plate, r(velmoAccentSoft()));
        const qreal rr = capsule() ? std::max<qreal>(height() / 2.0 - 1, 0) : 6;
        p.setPen(QPen(velmoBlue(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), rr, rr);
    }
    // 3. Focus ring.
    if (hasFocus()) {
        const qreal rr = capsule() ? std::max<qreal>(height() / 2.0 - 1.5, 0) : 5.5;
        p.setPen(QPen(withAlpha(velmoBlue(), 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), rr, rr);
    }

    // 4-5. Content metrics.
    const QColor fg = foreground();
    const qreal glyphSize = m_style == Style::Tool ? 13 : 14;
    const qreal gap = text().isEmpty() ? 0 : (m_style == Style::Menu ? 10 : 7);
    const qreal ownGlyph = m_symbol ? gap + glyphSize : 0;
    const qreal dotWidth = m_style != Style::Menu && m_dotColor ? 14 : 0;
    const qreal tw = titleWidth();
    const qreal countWidth = m_count.isEmpty() ? 0 : textWidth(countFont(), m_count) + 5;
    const qreal accessoryWidth = m_accessory.isEmpty() ? 0 : textWidth(accessoryFont(), m_accessory) + 18;
    // Has to give the same left edge as titleX(), or symbol and dot would drift away from the
    // title.
    const qreal left = m_style == Style::Menu
        ? 10
        : std::max<qreal>(8, (bounds.width() - (tw + dotWidth + ownGlyph + countWidth) - accessoryWidth) / 2);
    const qreal midY = bounds.height() / 2;

    // 6. Symbol.
    if (m_symbol) {
        QColor symbolColour = fg;
        // A menu symbol is quieter than its title, except in disabled and destructive rows, where
        // both share one colour.
        if (m_style == Style::Menu && isEnabled() && !m_destructive)
            symbolColour = r(velmoSecondary());
        const QImage image = glyph(*m_symbol, symbolColour, glyphSize);
        if (!image.isNull()) {
            // Fits the image into the square without distorting it: one of 28 by 14 is drawn 14 by
            // 7 and then centred in the glyph column.
            const QSizeF drawn = image.deviceIndependentSize().scaled(glyphSize, glyphSize, Qt::KeepAspectRatio);
            // After the dot, so that a dot and a symbol never overlap.
            const qreal x = text().isEmpty() ? (bounds.width() - drawn.width()) / 2
                                             : left + dotWidth + (glyphSize - drawn.width()) / 2;
            p.drawImage(QRectF(QPointF(x, midY - drawn.height() / 2), drawn), image);
        }
    }
    // 7. Menu icon or dot.
    if (m_style == Style::Menu && !m_iconImage.isNull()) {
        p.save();
        // The icon brings its own colours, which foreground() cannot grey, so a disabled row fades
        // it instead.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.drawImage(QRectF(left - 1, midY - 8, 16, 16), m_iconImage);
        p.restore();
    } else if (m_dotColor) {
        p.setPen(Qt::NoPen);
        p.setBrush(*m_dotColor);
        if (m_style == Style::Menu)
            p.drawEllipse(QRectF(left + 2.5, midY - 4.5, 9, 9));
        else
            p.drawEllipse(QRectF(left, midY - 4, 8, 8));
    }
    // 8. Title.
    const qreal tx = titleX();
    const qreal available = titleRoom();
    p.setFont(titleFont());
    p.setPen(fg);
    const QString shown = shownTitle();
    p.drawText(QRectF(tx, 0, available, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // 9. Count.
    if (!m_count.isEmpty()) {
        QColor countColour = r(velmoTertiary());
        if (m_style == Style::Tab && m_selected)
            countColour = dark ? withAlpha(r(velmoAccentText()), 0.75) : r(velmoSecondary());
        p.setFont(countFont());
        p.setPen(countColour);
        // The count follows the title as drawn, whole or cut: a title of 50 puts it 55 after tx
        // when there is room for 60, but 45 after tx when there is room for 40.
        const qreal cx = tx + std::min(tw, available) + 5;
        p.drawText(QRectF(cx, 0, countWidth, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, m_count);
    }
    // 10. Accessory.
    if (!m_accessory.isEmpty()) {
        const qreal aw = textWidth(accessoryFont(), m_accessory);
        p.setFont(accessoryFont());
        p.setPen(r(velmoTertiary()));
        // The x position does the right alignment, ending 10 before the edge; the extra 1 of width
        // keeps rounding from clipping the last letter.
        p.drawText(QRectF(bounds.width() - aw - 10, 0, aw + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
            m_accessory);
    }
    if (m_ring) {
        m_ring->paint(p);
        // The metal ring covers the edge where the focus ring lies and is as light as it: a button with the
        // keyboard shows a solid ring just inside the metal one.
        if (hasFocus()) {
            const qreal rr = std::max<qreal>(height() / 2.0 - 3, 0);
            p.setPen(QPen(velmoBlue(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(bounds.adjusted(3, 3, -3, -3), rr, rr);
        }
    }
}

} // namespace velmo
