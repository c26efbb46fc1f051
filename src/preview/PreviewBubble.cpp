// The bubble's window and lifecycle: show beside a card, follow it, close once, and the geometry that
// turns the shelf's Qt rectangles into the bubble's coordinates and back.
#include "preview/PreviewBubble.h"

#include "preview/BubbleEyedropper.h"
#include "preview/BubblePanel.h"
#include "preview/BubbleShape.h"
#include "preview/BubbleVideo.h"
#include "preview/ColourKeeper.h"
#include "preview/PreviewText.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <memory>

namespace velmo {

// The panel is created without a parent, so the destructor deletes it; the shape and the content
// are its descendants and go with it.
PreviewBubble::PreviewBubble(Services services, QObject* parent)
    : ItemPreview(parent)
    , m_services(std::move(services))
    , m_panel(new BubblePanel)
{
    m_shape = new BubbleShape(m_panel);
    m_shape->setGeometry(m_panel->rect());
    m_content = new QWidget(m_shape);
    m_content->setObjectName(QStringLiteral("bubbleContent"));
    m_content->installEventFilter(this);
    makeEyedropper();
    // The lambda reads the id whenever it is asked, because this one player object serves every
    // item shown later.
    m_video = new BubbleVideo(
        m_services.model, m_services.videoPlayers,
        [this]() -> std::optional<QString> { return m_clip ? std::optional(m_clip->id) : std::nullopt; }, this);
    // Shape and content follow the panel's size from here, so a geometry animation needs to drive
    // the panel alone.
    connect(m_panel, &BubblePanel::resized, this, [this] {
        m_shape->setGeometry(m_panel->rect());
        layoutContent();
    });
    connect(m_panel, &BubblePanel::resignedActive, this, &PreviewBubble::resignedActive);
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, [this] {
        m_shape->update(false);
        if (m_panel)
            m_panel->update();
    });
}

// Pending tasks are cancelled and the generation is bumped first, so that nothing late acts on the
// content; the video stops while its panel still exists.
PreviewBubble::~PreviewBubble()
{
    m_services.scheduler.cancel(m_closeTask);
    m_services.scheduler.cancel(m_noticeTask);
    ++m_contentGeneration;
    m_video->stop();
    delete m_panel.data();
}

bool PreviewBubble::isVisible() const { return m_panel && m_panel->isVisible(); }

bool PreviewBubble::isActive() const { return m_panel && m_panel->isActiveWindow(); }

QWidget* PreviewBubble::panelWindow() const { return m_panel; }

bool PreviewBubble::textSelected() const
{
    // A selection outlives the loss of focus, so the focus and the active window are checked too.
    return isActive() && m_textView && m_textView->hasFocus() && m_textView->textCursor().hasSelection();
}

void PreviewBubble::takeKeyboard()
{
    if (!m_panel || !isVisible() || m_closing)
        return;
    m_panel->activateWindow();
    m_panel->raise();
    // The text first (the arrows and page keys scroll it), else the first button that takes the keyboard.
    if (m_textView && m_textView->isVisibleTo(m_panel)) {
        m_textView->setFocus(Qt::TabFocusReason);
        return;
    }
    const QList<QWidget*> children = m_panel->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // StrongFocus and WheelFocus contain the TabFocus bit, so they pass as well. The first
        // match in findChildren() order wins.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(m_panel) && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool PreviewBubble::buttonHasKeyboard() const
{
    // isActive() goes first: it rules out a null panel, and focusWidget() still names a child when
    // the window is inactive.
    return isActive() && qobject_cast<QAbstractButton*>(m_panel->focusWidget()) != nullptr;
}

// During an animated move this is already the destination, not where the panel is at the moment.
QRect PreviewBubble::frame() const { return BubbleGeometry::toQt(m_frame, m_primaryBottom).toRect(); }

std::optional<QRectF> PreviewBubble::visibleFrame(QWidget* parent) const
{
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // The conversion uses m_primaryBottom, so show() must have set it before.
    return BubbleGeometry::fromQt(QRectF(screen->availableGeometry()), m_primaryBottom);
}

namespace {
    // The height one more line adds to the code view's document, as it lays highlighted code out on `device`.
    qreal previewCodeLineHeight(QPaintDevice* device)
    {
        // Subtracting the two heights cancels what both documents share, such as their margins: 24
        // for one line and 40 for two would give 16.
        const std::unique_ptr<QTextDocument> one(PreviewText::highlightedDocument(QStringLiteral("x"), 100));
        const std::unique_ptr<QTextDocument> two(PreviewText::highlightedDocument(QStringLiteral("x\nx"), 100));
        if (device) {
            one->documentLayout()->setPaintDevice(device);
            two->documentLayout()->setPaintDevice(device);
        }
        return two->size().height() - one->size().height();
    }
} // namespace

qreal PreviewBubble::measureText(const QString& text, qreal width, qreal stopAt) const
{
    return PreviewText::measure(text, width, stopAt);
}

// Works out size, side, frame and caret for the item, rebuilds the content if needed, then either
// glides an open bubble to its new place or opens it.
void PreviewBubble::show(const Clip& clip, const QRect& anchor, QWidget* parent)
{
    if (!m_panel || !parent)
        return;
    QScreen* primary = QGuiApplication::primaryScreen();
    // Set before the first conversion below. The sum gives the true edge, 1080 for a screen 1080
    // high from 0, where QRect::bottom() would say 1079.
    m_primaryBottom = primary ? primary->geometry().y() + primary->geometry().height() : 900;
    m_lastAnchor = BubbleGeometry::fromQt(QRectF(anchor), m_primaryBottom);
    m_lastParent = parent;
    const bool visible = isVisible();
    // Both flags must be read before m_closing is cleared below; they decide between moving,
    // opening afresh and turning a close around.
    const bool wasOpen = visible && !m_closing;
    const bool reopening = visible && m_closing;
    const bool sameItem = m_clip && m_clip->id == clip.id;
    // Asking for a live page counts for one item; browsing to another forgets it.
    if (m_liveRequested && *m_liveRequested != clip.id)
        m_liveRequested.reset();
    m_clip = clip;
    m_closing = false;
    // Otherwise the pending end of the close would still fire for a bubble that is open again.
    m_services.scheduler.cancel(m_closeTask);
    m_closeTask = 0;

    const std::optional<QRectF> visibleArea = visibleFrame(parent);
    const QRectF shelf = BubbleGeometry::fromQt(QRectF(parent->frameGeometry()), m_primaryBottom);
    BubbleGeometry::SizeInputs inputs;
    inputs.visible = visibleArea;
    // Takes the cached size or none at all, so showing never waits for a picture to load.
    if (m_services.cachedThumbnail)
        if (const std::optional<QImage> thumb = m_services.cachedThumbnail(clip); thumb && !thumb->isNull())
            inputs.thumbnail = QSizeF(thumb->size());
    inputs.measureText
        = [this](const QString& text, qreal width, qreal stop) { return measureText(text, width, stop); };
    inputs.livePage = showsLivePage(clip);
    // The new code view does not exist yet, so a text view left from the previous item, or else
    // the parent, lends its device metrics.
    if (BubbleGeometry::presentation(clip) == ClipPresentation::code)
        inputs.codeLineHeight = previewCodeLineHeight(
            m_textView ? static_cast<QPaintDevice*>(m_textView) : static_cast<QPaintDevice*>(parent));
    const QSizeF size = BubbleGeometry::preferredSize(clip, inputs);
    // The order matters: the frame needs the size and the side, and the caret needs the finished
    // frame. Without a screen the shelf's own rectangle stands in.
    m_side = BubbleGeometry::caretSide(shelf, visibleArea.value_or(shelf));
    m_shape->setCaretSide(m_side);
    const QRectF frame = BubbleGeometry::placement(size, m_lastAnchor, shelf, visibleArea, m_side);
    m_shape->setCaretX(BubbleGeometry::caretPosition(frame, m_lastAnchor, m_side));
    m_frame = frame;

    // Browsed to another item while the bubble has the keyboard: the new item's body takes it, so that a
    // screen reader hears the item (the old body, and with it the focus, goes).
    const bool keepKeyboard = wasOpen && !sameItem && isActive();
    // The same item in an open bubble keeps its widgets, and with them scrolling and edits. A
    // bubble caught while closing is rebuilt even for the same item, because close() has ended its
    // loads and editing.
    if (!(sameItem && wasOpen))
        rebuild(clip, frame.size());
    if (keepKeyboard)
        takeKeyboard();
    if (wasOpen)
        move(frame);
    else
        open(frame, reopening);
}

void PreviewBubble::placePanel(const QRectF& frame)
{
    const QRect qt = BubbleGeometry::toQt(frame, m_primaryBottom).toRect();
    Motion::animate(m_panel, "geometry", qt, 0); // also ends a running move
    m_shape->setGeometry(m_panel->rect());
    layoutContent();
}

void PreviewBubble::open(const QRectF& frame, bool reopening)
{
    if (m_lastParent)
        m_panel->attach(m_lastParent);
    placePanel(frame);
    m_shape->update(false);
    const bool animate = !VelmoTheme::reduceMotion() && VelmoTheme::compositing();
    // When a close is turned around, opacity and scale carry on from where they are; resetting
    // them would make the bubble blink.
    if (!reopening) {
        m_panel->setWindowOpacity(animate ? 0.0 : 1.0);
        m_shape->setGrowScale(animate ? 0.62 : 1.0);
    }
    m_panel->show();
    m_panel->raise();
    // The tinted look only where the compositor blurs what lies behind; the opaque colours elsewhere.
    m_shape->setProperty("velmoBlurred", VelmoTheme::blurBehind(m_panel));
    m_shape->updateColors();
    if (!animate) {
        // A reopening skipped the starting values above, so both are set to full here.
        m_panel->setWindowOpacity(1);
        m_shape->setGrowScale(1);
        return;
    }
    Motion::spring(m_shape, "growScale", 1.0, Motion::Spring { 320, 25 });
    Motion::fade(m_panel, 1.0, double(openFade.count()) / 1000);
}

void PreviewBubble::move(const QRectF& frame)
{
    const QSize before = m_panel->size();
    const QRect target = BubbleGeometry::toQt(frame, m_primaryBottom).toRect();
    Motion::crossfade(m_content, 0.16);
    if (target.size() == before) {
        // The 0.28 seconds equal moveDuration; change them together.
        Motion::animate(m_panel, "geometry", target, VelmoTheme::reduceMotion() ? 0 : 0.28);
        m_shape->update(true);
    } else {
        Motion::animate(m_panel, "geometry", target, VelmoTheme::reduceMotion() ? 0 : 0.28);
    }
    if (VelmoTheme::reduceMotion())
        placePanel(frame);
}

// Keeps the bubble at its card as the card moves. The side chosen by show() stays, and the panel
// is placed without animation, which also ends a glide still running towards the old place.
void PreviewBubble::follow(const QRect& anchor)
{
    if (!m_panel || !isVisible() || m_closing || !m_lastParent)
        return;
    m_lastAnchor = BubbleGeometry::fromQt(QRectF(anchor), m_primaryBottom);
    QRectF v = BubbleGeometry::fromQt(QRectF(m_lastParent->frameGeometry()), m_primaryBottom);
    if (const std::optional<QRectF> screen = visibleFrame(m_lastParent))
        v = *screen;
    m_frame = BubbleGeometry::follow(m_frame, m_lastAnchor, v, m_side);
    m_shape->setCaretX(BubbleGeometry::caretPosition(m_frame, m_lastAnchor, m_side));
    placePanel(m_frame);
    m_shape->update(false);
}

void PreviewBubble::close(bool animated)
{
    // A second call during the fade does nothing, so one closing emits closed() once.
    if (!isVisible() || m_closing)
        return;
    m_closing = true;
    if (m_editing)
        setEditing(false);
    setPicking(false);
    cancelLoads();
    stopLivePage();
    m_liveRequested.reset();
    QPointer<QWidget> parent = m_lastParent;
    // Sampled before the fade, as the panel may lose activation by the time finishClose() runs.
    const bool wasActive = isActive();
    // Ties the delayed end to this close. If close 5 is undone by show() and close 6 begins, an
    // end carrying 5 no longer matches and returns early.
    const quint64 generation = ++m_closeGeneration;
    const bool animate = animated && !VelmoTheme::reduceMotion() && VelmoTheme::compositing();
    if (!animate) {
        finishClose(generation, parent, wasActive);
        return;
    }
    Motion::animate(m_shape, "growScale", 0.55, 0.16, Motion::exit());
    Motion::animate(m_panel, "windowOpacity", 0.0, 0.16, Motion::exit());
    // The scheduler ends the close, not the animation, so closeDuration has to match the 0.16
    // seconds above. The captured QPointer turns null if the parent is destroyed meanwhile.
    m_closeTask = m_services.scheduler.after(
        closeDuration, this, [this, generation, parent, wasActive] { finishClose(generation, parent, wasActive); });
}

void PreviewBubble::finishClose(quint64 generation, QPointer<QWidget> parent, bool wasActive)
{
    if (!m_closing || generation != m_closeGeneration || !m_panel)
        return;
    m_closeTask = 0;
    Motion::animate(m_shape, "growScale", 1.0, 0);
    Motion::animate(m_panel, "windowOpacity", 1.0, 0);
    m_panel->hide();
    m_panel->detach();
    // The parent is activated only if the bubble was active when closing began; otherwise focus
    // would be pulled from whatever the user is working in.
    if (parent && wasActive && parent->isVisible()) {
        parent->activateWindow();
        parent->raise();
    }
    // The state is cleared before the signal, so a slot on closed() finds no clip and may call
    // show() straight away.
    m_closing = false;
    m_clip.reset();
    Q_EMIT closed();
}

void PreviewBubble::cancelLoads()
{
    // Listeners hear of the end first, while the old generation and video are still in place.
    // Loads already running are not aborted; the new generation number marks their results as
    // stale.
    Q_EMIT contentEnding();
    ++m_contentGeneration;
    m_video->stop();
    m_services.scheduler.cancel(m_noticeTask);
    m_noticeTask = 0;
}

bool PreviewBubble::eventFilter(QObject* watched, QEvent* event)
{
    // The text view is compared only for a key: its last events come while it is being destroyed.
    if (event->type() == QEvent::KeyPress && m_editing && watched == m_textView) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, so that is masked out. The rest must be exactly
        // Control: Ctrl+Shift+Return goes on to the text view. Returning true keeps the saving key
        // from reaching the text as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            commitEdit();
            return true;
        }
    }
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutContent();
    // The palette row grows as its strip fills: place it again.
    if (watched == m_pictureRow && event->type() == QEvent::LayoutRequest)
        layoutContent();
    return ItemPreview::eventFilter(watched, event);
}

} // namespace velmo
