/*
 * Draws a capsule-shaped notice and times its coming and going. ToastController::present() fills
 * the window, fits and places it, cancels the tasks of earlier notices and starts the animations,
 * whose steps for shape and content arrive in setMorph() and setContentOpacity(). Painting places
 * a cached picture of the texts and images, rebuilt when its key differs. A generation number,
 * raised for each notice presented, tells late thumbnails and delayed hides that they are
 * outdated. The thumbnail state has to be set before fitTexts(), and compositing read before
 * updateShape().
 */
#include "theme/ToastController.h"

#include "platform/FutureReply.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeClock.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMargins>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

namespace {
    QEasingCurve hideCurve()
    {
        QEasingCurve e(QEasingCurve::BezierSpline);
        // The spline starts and ends slowly; its last point has to be (1, 1) so that the animation
        // arrives at its end value.
        e.addCubicBezierSegment(QPointF(0.4, 0), QPointF(0.2, 1), QPointF(1, 1));
        return e;
    }
    QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
    {
        // t is not clamped: a morph above 1 gives a rectangle beyond b, which lets a spring
        // overshoot visibly.
        return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t);
    }
} // namespace

ToastWindow::ToastWindow()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput)
    , m_mascot(new MascotView(this))
{
    setWindowTitle(QStringLiteral("Velmo Toast"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Gives the window an alpha channel, which the shadow and the area around the rounded corners
    // need.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::NoFocus);
    resize(kSize);
    ViewAppearance::setForcedDark(this, true); // drawn dark in every look
    m_mascot->hide();
}

void ToastWindow::setMorph(qreal v)
{
    m_morph = v;
    if (!isVisible())
        return; // the last steps of a hide, after the window went; a show places it again
    // A step of the spring that moves the outline by less than a pixel shows nothing new.
    const Outline now = outline();
    if (now == m_shown)
        return;
    const Outline before = std::exchange(m_shown, now);
    updateShape();
    // Only the band the edge moves through is drawn again: inside both outlines, clear of their rounded
    // corners, the body (with the texts and the mascot on it) stays as it was.
    const QRectF body = bodyRect();
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), 1.0);
    const QRect previous
        = QRectF(QPointF(before.body.topLeft()) / ratio, QSizeF(before.body.size()) / ratio).toAlignedRect();
    // A radius of -1 means that no outline was recorded yet, so there is no earlier edge to work
    // from and the whole window is drawn.
    if (before.radius < 0 || previous.isEmpty()) {
        update();
        return;
    }
    // The shadow reaches 8 beyond the body and 12 below it; antialiasing a pixel.
    const QMargins reach = m_compositing ? QMargins(9, 9, 9, 13) : QMargins(1, 1, 1, 1);
    // The inset takes the larger of both radii plus a pixel. A body 38 tall with radius 14 leaves
    // 38 - 2 * 15 = 8 rows out of the band; one 58 tall with radius 29 leaves none and is drawn
    // whole.
    const int corner = int(std::ceil(std::max(qreal(before.radius) / ratio, bodyRadius()))) + 1;
    const QRect inner = previous.intersected(body.toAlignedRect()).adjusted(corner, corner, -corner, -corner);
    QRegion band = QRegion(previous.marginsAdded(reach)).united(body.toAlignedRect().marginsAdded(reach));
    if (!inner.isEmpty())
        band -= QRegion(inner);
    update(band);
}

ToastWindow::Outline ToastWindow::outline() const
{
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), 1.0);
    const QRectF body = bodyRect();
    // Compared in device pixels, so at a ratio of 2 a move of half a logical pixel still counts as
    // a new outline. The radius is limited as in paintEvent().
    const QRectF pixels(body.topLeft() * ratio, body.size() * ratio);
    return Outline { pixels.toRect(),
        int(std::lround(std::min(bodyRadius(), std::min(body.width(), body.height()) / 2) * ratio)) };
}

void ToastWindow::refreshCompositing() { m_compositing = VelmoTheme::compositing(); }

void ToastWindow::updateShape()
{
    // Without a compositing manager the corners around the capsule would show black: cut the window to it.
    if (m_compositing) {
        // m_masked records the outline the mask was cut to; empty means no mask is set, and there
        // is nothing to clear.
        if (m_masked) {
            clearMask();
            m_masked.reset();
        }
        return;
    }
    const Outline now = outline();
    // setMorph() comes here for each new outline and present() for each notice; an unchanged
    // outline keeps its mask.
    if (m_masked == now)
        return;
    m_masked = now;
    QPainterPath path;
    path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ToastWindow::setContentOpacity(qreal v)
{
    // Compared in the 255 steps of an 8-bit alpha: 0.500 and 0.501 both round to 128, so that step
    // is stored but not drawn.
    const bool seen = std::lround(v * 255) != std::lround(m_contentOpacity * 255);
    m_contentOpacity = v;
    if (seen)
        update(kContent.adjusted(0, 0, m_extraWidth, 0).toAlignedRect());
}

QRectF ToastWindow::bodyRect() const
{
    // Half the extra width keeps the pill centred in the widened window: with 40 more, its middle
    // is at 144 + 20 + 80 = 244, half of 488.
    return lerp(kCollapsed.translated(m_extraWidth / 2, 0), kExpanded.adjusted(0, 0, m_extraWidth, 0), m_morph);
}

void ToastWindow::fitTexts()
{
    // The capsule's widths hold its title in the font size it was chosen for; where the desktop's font sets
    // the title wider, the capsule widens by as much (at most in the same proportion). A long subtitle (an
    // item's name) is still cut.
    const qreal base = titleFrame().width() - m_extraWidth;
    const qreal titleWidth = QFontMetricsF(ThemeFonts::system(12.5, QFont::DemiBold)).horizontalAdvance(title);
    const qreal cap = kExpanded.width() * (ThemeFonts::pointScale() - 1);
    // A title 350 wide in a base of 322 gives 350 + 1 - 322 = 29 more. At a point scale of 1.33
    // the cap is about 133; as the scale is at least 1, the cap cannot fall below the lower bound
    // of 0.
    m_extraWidth = std::ceil(std::clamp(titleWidth + 1 - base, 0.0, cap));
    resize(kSize.width() + int(m_extraWidth), kSize.height());
}
// Runs from 14 to 29, half the expanded height of 58, so the open capsule has fully round ends.
qreal ToastWindow::bodyRadius() const { return 14 + (29 - 14) * m_morph; }

QRectF ToastWindow::iconFrame() const { return QRectF(kContent.left(), kContent.top() + (46 - 30) / 2.0, 30, 30); }
QRectF ToastWindow::thumbnailFrame() const
{
    return QRectF(kContent.right() + m_extraWidth - 40, kContent.top() + (46 - 36) / 2.0, 40, 36);
}
QRectF ToastWindow::titleFrame() const
{
    // The 50 are the thumbnail's width of 40 and a gap of 10. They are reserved while the picture
    // is pending too, so the texts do not move when it arrives.
    const qreal reserve = thumbnail.isNull() && !thumbnailPending ? 0 : 50;
    return QRectF(kContent.left() + 42, kContent.top() + 6, 364 - 42 - reserve + m_extraWidth, 17);
}
QRectF ToastWindow::subtitleFrame() const
{
    const QRectF t = titleFrame();
    return QRectF(t.left(), kContent.top() + 25, t.width(), 15);
}

QString ToastWindow::shownSubtitle() const
{
    const QFontMetricsF fm(ThemeFonts::system(11.5));
    const qreal room = subtitleFrame().width();
    const qsizetype last = subtitle.lastIndexOf(QStringLiteral(" · "));
    // No separator, or one at the very start, leaves no text ahead of it to shorten, so the
    // subtitle is cut as a whole if it is too wide.
    if (last <= 0 || fm.horizontalAdvance(subtitle) <= room)
        return fm.elidedText(subtitle, Qt::ElideRight, room);
    const QString tail = subtitle.mid(last);
    const qreal tailWidth = fm.horizontalAdvance(tail);
    // A tail that fills the room by itself would leave the text before it nothing, so the ordinary
    // cut applies.
    if (tailWidth >= room)
        return fm.elidedText(subtitle, Qt::ElideRight, room);
    // The tail includes its separator. With a room of 272 and a tail of 80, the text before it is
    // cut to 192.
    return fm.elidedText(subtitle.left(last), Qt::ElideRight, room - tailWidth) + tail;
}

const QImage& ToastWindow::contentPicture()
{
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), 1.0);
    // isVisibleTo() answers for the mascot as if the window were shown, so the key is right even
    // while the toast is hidden.
    const bool mascotShown = m_mascot->isVisibleTo(this);
    // Morph and opacity are left out of the key on purpose: they change with the animation, and
    // the picture does not depend on them.
    ContentKey key { title, subtitle, leading.cacheKey(), thumbnail.cacheKey(), thumbnailPending, mascotShown,
        m_extraWidth, ratio };
    if (key == m_contentKey && !m_contentPicture.isNull())
        return m_contentPicture;
    m_contentKey = std::move(key);
    ++m_contentBuilds;
    const QRectF area = kContent.adjusted(0, 0, m_extraWidth, 0);
    m_contentPicture = QImage((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_contentPicture.setDevicePixelRatio(ratio);
    // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
    m_contentPicture.fill(Qt::transparent);
    QPainter p(&m_contentPicture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frames are in window coordinates; this shift puts the content area's corner at the
    // picture's origin.
    p.translate(-area.topLeft());
    if (!leading.isNull() && !mascotShown) {
        const QSizeF s = leading.deviceIndependentSize().scaled(30, 30, Qt::KeepAspectRatio);
        const QRectF f = iconFrame();
        p.drawImage(QRectF(f.center() - QPointF(s.width() / 2, s.height() / 2), s), leading);
    }
    if (!thumbnail.isNull()) {
        const QRectF f = thumbnailFrame();
        // Only the proportions of the picture matter here: 1600 x 900 becomes 40 x 22.5, centred
        // in the 40 x 36 frame.
        const QSizeF s = QSizeF(thumbnail.size()).scaled(f.size(), Qt::KeepAspectRatio);
        const QRectF target(f.center() - QPointF(s.width() / 2, s.height() / 2), s);
        // Scaled once, smoothly, to the pixels it covers.
        const QImage small = thumbnail.scaled(
            (target.size() * ratio).toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainterPath clip;
        clip.addRoundedRect(f, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.drawImage(target, small);
        p.restore();
    }
    const QFont titleFont = ThemeFonts::system(12.5, QFont::DemiBold);
    const QFont subtitleFont = ThemeFonts::system(11.5);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    const QRectF tf = titleFrame();
    p.drawText(tf, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, tf.width()));
    p.setFont(subtitleFont);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.66));
    const QRectF sf = subtitleFrame();
    p.drawText(sf, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownSubtitle());
    return m_contentPicture;
}

void ToastWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels; blending transparent over them would leave them, and
    // the translucent shadow would darken with each repaint.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(event->rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF body = bodyRect();
    // Never more than half the shorter side: at a morph of 1.1 the body is 60 tall and the radius
    // 30.5 is held to 30.
    const qreal r = std::min(bodyRadius(), std::min(body.width(), body.height()) / 2);
    // A soft shadow, 4 down; without a compositing manager the window is cut to the body and it is not seen.
    if (m_compositing) {
        // Four faint layers lie over one another from the widest inwards, so the shadow is darkest
        // next to the body, at about 0.17 opacity where all four overlap.
        for (int i = 4; i >= 1; --i) {
            QPainterPath s;
            s.addRoundedRect(body.translated(0, 4).adjusted(-i * 2, -i * 2, i * 2, i * 2), r + i * 2, r + i * 2);
            p.fillPath(s, QColor::fromRgbF(0, 0, 0, 0.28 / 6));
        }
    }
    QPainterPath path;
    path.addRoundedRect(body, r, r);
    p.fillPath(path, VelmoTheme::night() ? QColor::fromRgbF(0.05, 0.07, 0.15) : QColor::fromRgbF(0.04, 0.04, 0.04));
    const QRectF area = kContent.adjusted(0, 0, m_extraWidth, 0);
    // Leaving here also spares building the content picture while it cannot be seen.
    if (m_contentOpacity <= 0 || !event->rect().intersects(area.toAlignedRect()))
        return;
    p.setOpacity(m_contentOpacity);
    // While the capsule is smaller than the content area, the content is cut to it; once it holds
    // the area, no clip is needed.
    if (!body.contains(area))
        p.setClipPath(path);
    p.drawImage(area.topLeft(), contentPicture());
}

ToastController::ToastController(QObject* parent)
    : QObject(parent)
    , m_window(new ToastWindow)
{
}

ToastController::~ToastController()
{
    // The scheduled steps use this object and the window, so they are cancelled before the window
    // goes. It has no parent and is deleted by hand.
    for (auto task : { m_hideWork, m_fadeIn, m_orderOut })
        if (task)
            ThemeClock::get().cancel(task);
    delete m_window;
}

bool ToastController::isShowing() const { return m_window->isVisible(); }

QRect ToastController::frameFor(const QRect& screenGeometry, const QRect& available, int extraWidth)
{
    const int width = ToastWindow::kSize.width() + extraWidth;
    // On a screen from 0 that is 1920 wide, center() is 959, so x is 960 - 224 = 736 with 736 left
    // on the right too. The middle comes from the whole screen, so a side panel does not shift the
    // toast.
    return QRect(screenGeometry.center().x() + 1 - width / 2, available.top(), width, ToastWindow::kSize.height());
}

QImage ToastController::symbolPicture(const QString& symbol)
{
    const qreal ratio = m_window->devicePixelRatioF();
    // The ratio is part of the key, so a screen with another ratio gets a picture of its own.
    const QString key = symbol + QLatin1Char('@') + QString::number(ratio);
    auto found = m_symbols.constFind(key);
    if (found == m_symbols.constEnd())
        found = m_symbols.insert(key, SymbolImages::symbolImage(symbol, 18, Qt::white, ratio));
    return *found;
}

void ToastController::layoutContent(const Content& content)
{
    m_window->title = content.title;
    m_window->subtitle = content.subtitle;
    m_window->thumbnail = content.thumbnail;
    // Needs the new title and thumbnail, and the pending flag that present() sets beforehand.
    m_window->fitTexts();
    // The mascot takes the leading place: a symbol it hides is not drawn at all.
    m_window->leading = !content.icon.isNull()   ? content.icon
        : content.symbol && !content.mascotState ? symbolPicture(*content.symbol)
                                                 : QImage();
    MascotView* mascot = m_window->mascot();
    mascot->setGeometry(m_window->iconFrame().adjusted(5, 5, -5, -5).toRect());
    mascot->setVisible(content.mascotState.has_value());
    mascot->reset();
}

void ToastController::show(const Content& content, QFuture<QImage> thumbnail, std::optional<double> duration)
{
    // A thumbnail already in the content wins, and the future is then ignored; without a screen
    // there is nothing to fill.
    if (!present(content, content.thumbnail.isNull(), duration) || !content.thumbnail.isNull())
        return;
    // Read after present() has raised it, so it is this notice's own number.
    const quint64 generation = m_generation;
    whenSettled(std::move(thumbnail), this, [this, generation](const QImage& picture) {
        if (generation != m_generation)
            return; // a newer notice took the toast
        // A null picture leaves the texts the room; the capsule keeps its width.
        m_window->thumbnailPending = false;
        m_window->thumbnail = picture;
        // The capsule may be at rest by now, with no animation step to ask for a repaint.
        m_window->update();
    });
}

void ToastController::show(const Content& content, std::optional<double> duration)
{
    present(content, false, duration);
}

bool ToastController::present(const Content& content, bool thumbnailPending, std::optional<double> duration)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false; // no screen at all
    // Read before the window is touched, as it decides below between opening from the pill and
    // carrying on from the present state.
    const bool alreadyShowing = m_window->isVisible() && m_hasGeometry;
    m_window->thumbnailPending = thumbnailPending;
    m_window->refreshCompositing();
    layoutContent(content);
    m_window->setGeometry(frameFor(screen->geometry(), screen->availableGeometry(), int(m_window->extraWidth())));
    m_window->updateShape();
    m_hasGeometry = true;

    // A hide timer left from the previous notice would otherwise close this one early. The loop
    // takes addresses so that the stored ids are zeroed as well.
    for (auto* task : { &m_hideWork, &m_fadeIn, &m_orderOut })
        if (*task) {
            ThemeClock::get().cancel(*task);
            *task = 0;
        }
    ++m_generation;

    if (!alreadyShowing) {
        // Set before show(), so that the first frame is the collapsed, fully transparent pill.
        Motion::animate(m_window, "morph", 0.0, 0);
        Motion::animate(m_window, "contentOpacity", 0.0, 0);
        Motion::animate(m_window, "windowOpacity", 0.0, 0);
        m_window->show();
        m_window->raise();
    }
    if (VelmoTheme::reduceMotion()) {
        Motion::animate(m_window, "morph", 1.0, 0);
        Motion::animate(m_window, "contentOpacity", 1.0, 0);
        Motion::animate(m_window, "windowOpacity", 1.0, 0);
    } else {
        Motion::spring(m_window, "morph", 1.0, { 280, 22 });
        // The window's opacity is seen only where a compositing manager blends it.
        Motion::animate(m_window, "windowOpacity", 1.0, m_window->compositing() ? 0.22 : 0);
        if (alreadyShowing) {
            Motion::animate(m_window, "contentOpacity", 1.0, 0.18);
        } else {
            // The capsule gets a head start of 120 ms; the texts then fade in over 180 ms.
            m_fadeIn = ThemeClock::get().after(Scheduler::Duration(120), this, [this] {
                m_fadeIn = 0;
                Motion::animate(m_window, "contentOpacity", 1.0, 0.18);
            });
        }
    }
    if (content.mascotState)
        m_window->mascot()->respond(*content.mascotState);
    // 2.5 seconds become 2500 ms. With no duration or a negative one the notice stays until hide()
    // or another notice.
    if (duration && *duration >= 0)
        m_hideWork = ThemeClock::get().after(Scheduler::Duration(qint64(*duration * 1000)), this, [this] {
            m_hideWork = 0;
            hide();
        });
    return true;
}

void ToastController::hide()
{
    m_window->mascot()->reset();
    if (!m_window->isVisible() || !m_hasGeometry)
        return;
    // A fade-in still waiting would bring the texts back in the middle of the hide.
    if (m_fadeIn) {
        ThemeClock::get().cancel(m_fadeIn);
        m_fadeIn = 0;
    }
    if (VelmoTheme::reduceMotion()) {
        Motion::animate(m_window, "contentOpacity", 0.0, 0);
        m_window->hide();
        return;
    }
    Motion::animate(m_window, "contentOpacity", 0.0, 0.12);
    Motion::animate(m_window, "morph", 0.0, 0.28, hideCurve());
    if (m_window->compositing())
        Motion::animate(m_window, "windowOpacity", 0.0, 0.24);
    const quint64 generation = m_generation;
    // A second hide() during a running one starts the wait afresh instead of leaving two tasks.
    if (m_orderOut)
        ThemeClock::get().cancel(m_orderOut);
    // The window goes after 240 ms, ahead of the end of the 280 ms morph; setMorph() stores the
    // remaining steps without drawing.
    m_orderOut = ThemeClock::get().after(Scheduler::Duration(240), this, [this, generation] {
        m_orderOut = 0;
        if (generation == m_generation) // a newer show keeps the toast on screen
            m_window->hide();
    });
}

} // namespace velmo
