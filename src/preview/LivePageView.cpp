/*
 * Shows a placeholder while the web helper loads a page, then uncovers the page's window over it.
 * The constructor starts the load, and the helper's events arrive in handle(), which moves the
 * view on to reveal(), complete(), fail() or a message. Those steps change a shared set of flags
 * that paintEvent() reads for the picture, shimmer and pill, while layoutChildren() places the
 * real child windows. stop() ends the exchange, and m_stopped keeps late events and timers from
 * acting after it.
 */
#include "preview/LivePageView.h"

#include "theme/Colors.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoTheme.h"
#include "web/AddressPolicy.h"
#include "web/WebHelperClient.h"
#include "web/WebNavigationPolicy.h"

#include <QCborValue>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace velmo {

namespace {
    constexpr qreal kLivePageCornerRadius = 10;

    // The view's rounded outline as a window shape: the page's window and the strip are windows of their own,
    // which the view's painted clip does not reach.
    QRegion livePageOutline(const QSize& size)
    {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(), QSizeF(size)), kLivePageCornerRadius, kLivePageCornerRadius);
        return QRegion(outline.toFillPolygon().toPolygon());
    }
}

// A null picture counts as none, so m_snapshot alone decides between picture and shimmer. The
// status text is built from m_url because url has been moved from by then.
LivePageView::LivePageView(WebHelperClient& helper, QUrl url, std::optional<QImage> snapshot, QWidget* parent)
    : QWidget(parent)
    , m_helper(helper)
    , m_url(std::move(url))
    , m_snapshot(snapshot && !snapshot->isNull() ? std::move(snapshot) : std::nullopt)
    , m_status(loadingText(m_url))
{
    setObjectName(QStringLiteral("livePage"));
    // A window of its own inside the bubble, so that the page's window and the strip above it are placed in
    // it; of the bubble's depth, so that the bubble's drawing reaches it.
    setAttribute(Qt::WA_NativeWindow);
    // Without this, making the view native would make its ancestor widgets native too.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_TranslucentBackground);
    m_shimmer = !m_snapshot;
    // The strip is a window of its own so that it stays above the embedded page.
    m_strip = new QWidget(this);
    m_strip->setAttribute(Qt::WA_NativeWindow);
    m_strip->setAttribute(Qt::WA_TranslucentBackground);
    // Painted, not filled: a window of the bubble's depth is cleared to transparent before it is painted.
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setStyleSheet(QStringLiteral("background: rgb(240, 240, 240);"));
    m_bar = new QWidget(m_strip);
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(Colors::velmoBlue().name()));
    m_sweep.setStartValue(0.0);
    m_sweep.setEndValue(1.0);
    m_sweep.setDuration(1300);
    m_sweep.setLoopCount(-1);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // With reduced motion neither animation starts: the ring is drawn at a fixed angle and the
    // shimmer as a still gradient.
    if (!VelmoTheme::reduceMotion()) {
        m_spin.start();
        if (m_shimmer)
            m_sweep.start();
    }
    connect(&m_helper, &WebHelperClient::liveEvent, this, &LivePageView::handle);
    start();
}

LivePageView::~LivePageView() { stop(); }

QString LivePageView::loadingText(const QUrl& url)
{
    QString host = url.host();
    host.remove(QStringLiteral("www."));
    return QStringLiteral("Loading %1…").arg(host.isEmpty() ? QStringLiteral("page") : host);
}

// A refused address leaves m_container null and m_pageId 0, the values that reveal(), stop() and
// resizeEvent() test before touching a page.
void LivePageView::start()
{
    if (!m_helper.policy().admitsUrl(m_url) || m_url.host().isEmpty()) {
        showMessage(QStringLiteral("This address can’t be previewed."));
        return;
    }
    // The helper draws the page inside this window, hidden until the page has content.
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("livePageWindow"));
    m_container->setAttribute(Qt::WA_NativeWindow);
    m_container->hide();
    layoutChildren();
    // The view may not have been laid out yet, so each side gets a minimum: 500 x 100 is sent as
    // 500 x 200. resizeEvent() later sends the size as it is.
    m_pageId = m_helper.startLive(m_url, size().expandedTo(QSize(320, 200)), qint64(m_container->winId()));
}

// The flag is set first, so a second call, such as the destructor's, returns at once. The helper
// is told to stop before the host window it draws in is hidden and scheduled for deletion.
void LivePageView::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    disconnect(&m_helper, nullptr, this, nullptr);
    if (m_pageId != 0)
        m_helper.stopLive(m_pageId);
    if (m_container) {
        m_container->hide();
        m_container->deleteLater();
    }
    m_sweep.stop();
    m_spin.stop();
}

void LivePageView::handle(qint64 id, const QCborMap& event)
{
    // The signal carries the page's id, and events for another page are ignored.
    if (id != m_pageId || m_stopped)
        return;
    const QString op = event.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("liveProgress")) {
        // The helper counts in whole percent: 45 becomes 0.45.
        setProgress(double(event.value(QStringLiteral("value")).toInteger()) / 100.0);
    } else if (op == QLatin1String("liveCommit")) {
        // Gives the page 600 ms to draw something before it covers the placeholder. If liveFinish
        // comes sooner it reveals the page itself, and this later call finds m_revealed set and
        // does nothing.
        QTimer::singleShot(revealDelayMs, this, [this] { reveal(); });
    } else if (op == QLatin1String("liveFinish")) {
        reveal();
        complete();
    } else if (op == QLatin1String("liveFail")) {
        fail();
    } else if (op == QLatin1String("liveRefused")) {
        showMessage(QStringLiteral("This address can’t be previewed."));
    } else if (op == QLatin1String("liveUnavailable")) {
        showMessage(QStringLiteral("Live preview isn’t available."));
    } else if (op == QLatin1String("liveEditing")) {
        const bool editing = event.value(QStringLiteral("on")).toBool();
        // Repeated reports of the same state are not passed on.
        if (editing != m_pageEditing) {
            m_pageEditing = editing;
            Q_EMIT pageEditingChanged(editing);
        }
    } else if (op == QLatin1String("liveKey")) {
        const QString key = event.value(QStringLiteral("key")).toString();
        if (key == QLatin1String("escape"))
            Q_EMIT programKey(Qt::Key_Escape);
        else if (key == QLatin1String("space"))
            Q_EMIT programKey(Qt::Key_Space);
    } else if (op == QLatin1String("linkOut")) {
        // The helper's word is checked again here: it renders pages from anywhere.
        const QUrl url(event.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (WebNavigationPolicy::opensInBrowser(m_helper.policy(), url))
            Q_EMIT openInBrowserRequested(url);
    }
}

// The floor is for display: at progress 0 a view 400 wide shows a bar of 24 pixels, while
// m_progress stays 0.
double LivePageView::barFraction() const { return std::clamp(m_progress, minimumBar, 1.0); }

void LivePageView::setProgress(double value)
{
    if (value <= m_progress)
        return; // the bar never moves back
    m_progress = value;
    layoutChildren();
}

void LivePageView::reveal()
{
    if (!m_container || m_revealed || m_stopped)
        return;
    m_revealed = true;
    m_container->show();
    // Comes after show() because place() gives its extra nudge to visible windows; it also raises
    // the strip above the page again.
    layoutChildren();
    m_pillVisible = false;
    m_spinnerVisible = false;
    m_spin.stop();
    m_sweep.stop();
    m_shimmer = false;
    update();
}

void LivePageView::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    setProgress(1.0);
    // The full bar stays for 350 ms before it goes. With this as context, the timer does not fire
    // into a destroyed view.
    QTimer::singleShot(barFadeDelayMs, this, [this] {
        m_barVisible = false;
        m_strip->hide();
    });
}

void LivePageView::fail()
{
    if (m_revealed)
        return; // a page already shown stays
    m_placeholderOpacity = 1.0;
    showMessage(m_snapshot ? QStringLiteral("Couldn’t load the live page · showing the saved picture")
                           : QStringLiteral("Couldn’t load this page"));
}

// The resting state for a load that will not go on: the pill stays with new text, without spinner
// or bar. It may run inside the constructor; the explicit hide() then keeps the strip hidden when
// the view is first shown.
void LivePageView::showMessage(const QString& text)
{
    m_status = text;
    m_spinnerVisible = false;
    m_spin.stop();
    m_sweep.stop(); // the shimmer stays, still
    m_barVisible = false;
    m_strip->hide();
    m_pillVisible = true;
    update();
}

void LivePageView::layoutChildren()
{
    // The strip and the host are windows inside the bubble's window, placed in its coordinates: a window that
    // was hidden while the bubble laid itself out is put in place again (a geometry that did not change would
    // not move it).
    const auto place = [](QWidget* window, const QRect& geometry) {
        // Setting a height one pixel less makes the next call a real change: 600 x 400 goes to 600
        // x 399 and back.
        if (window->isVisible() && window->geometry() == geometry)
            window->setGeometry(geometry.adjusted(0, 0, 0, -1));
        window->setGeometry(geometry);
    };
    const QRegion outline = livePageOutline(size());
    place(m_strip, QRect(0, 0, width(), 3));
    // The strip lies across the rounded top corners, so it takes the top three rows of the same
    // outline.
    m_strip->setMask(outline.intersected(QRect(0, 0, width(), 3)));
    m_bar->setGeometry(0, 0, int(std::lround(barFraction() * width())), 3);
    if (m_container) {
        place(m_container, rect());
        m_container->setMask(outline);
    }
    // Raised last, or the page's host could cover the progress bar.
    m_strip->raise();
}

void LivePageView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    layoutChildren();
}

void LivePageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    // Skipped when no page was started or it has been stopped.
    if (m_pageId != 0 && !m_stopped)
        m_helper.resizeLive(m_pageId, size());
}

void LivePageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kLivePageCornerRadius, kLivePageCornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::white);
    if (m_snapshot) {
        // Scaled to the width, aligned to the top.
        const QSize scaled = m_snapshot->size().scaled(size(), Qt::KeepAspectRatio);
        // The whole picture fits inside the view: 400 x 800 in a view of 600 x 400 becomes 200 x
        // 400, starting at x = 200.
        const QRect target(QPoint((width() - scaled.width()) / 2, 0), scaled);
        painter.setOpacity(m_placeholderOpacity);
        painter.drawImage(target, *m_snapshot);
        painter.setOpacity(1.0);
    }
    if (m_shimmer) {
        const double phase = m_sweep.state() == QAbstractAnimation::Running ? m_sweep.currentValue().toDouble() : 0.0;
        QLinearGradient sweep(0, 0, width(), 0);
        // The bright stop lies at shift + 0.3, so phase 0.5 gives 0.2 + 0.3, the middle of the
        // view. At both ends of the sweep that sum leaves the range 0 to 1 which a gradient
        // accepts, hence the clamp.
        const double shift = -0.6 + 1.6 * phase;
        const auto at = [](double x) { return std::clamp(x, 0.0, 1.0); };
        sweep.setColorAt(0, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
        sweep.setColorAt(at(shift + 0.3), QColor::fromRgbF(0.985f, 0.985f, 0.985f));
        sweep.setColorAt(1, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
        painter.fillRect(rect(), sweep);
    }
    if (!m_pillVisible)
        return;
    const QFont font = ThemeFonts::system(12.5, QFont::Medium);
    const QFontMetrics metrics(font);
    // A ring of 16 and a gap of 8, reserved while the spinner shows.
    const int spinner = m_spinnerVisible ? 16 + 8 : 0;
    const int maxWidth = std::max(60, width() - 40);
    // The text gets what the padding and spinner leave: a view 400 wide allows a pill of 360 and a
    // text of 360 - 14 - 16 - 24 = 306. Longer text loses its middle, which keeps both ends
    // readable.
    const QString text = metrics.elidedText(m_status, Qt::ElideMiddle, maxWidth - 14 - 16 - spinner);
    const int pillWidth = std::min(maxWidth, 14 + spinner + metrics.horizontalAdvance(text) + 16);
    const QRectF pill((width() - pillWidth) / 2.0, (height() - 34) / 2.0, pillWidth, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 46));
    // A soft shadow: the pill's shape grown by 2 on each side and moved down by 2, its radius 17 +
    // 2 to match.
    painter.drawRoundedRect(pill.translated(0, 2).adjusted(-2, -2, 2, 2), 19, 19);
    painter.setBrush(QColor::fromRgbF(0.10f, 0.11f, 0.14f, 0.88f));
    painter.drawRoundedRect(pill, 17, 17);
    double x = pill.left() + 14;
    if (m_spinnerVisible) {
        const QRectF ring(x, pill.center().y() - 8, 16, 16);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive, so the
        // minus sign turns the ring clockwise: 90 degrees gives -1440.
        const int start = int(-m_spin.currentValue().toDouble() * 16);
        painter.drawArc(ring.adjusted(1, 1, -1, -1), start, 100 * 16);
        x += spinner;
    }
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(
        QRectF(x, pill.top(), pill.right() - 16 - x, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace velmo
