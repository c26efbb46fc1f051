/*
 * Lets the user pick a colour from still images of the screens, shown in overlays that cover them.
 * `start` returns a future and moves on in scheduled steps: the program's own windows are hidden,
 * the screens are captured, the overlays are shown, and keyboard and pointer are grabbed. A pick,
 * Escape or a failure all lead to `end`, which undoes these steps and answers the future.
 * `m_active` marks a running pick and is checked by late callbacks, while `m_task` holds the one
 * step that is waiting.
 */
#include "preview/ScreenColorPicker.h"

#include "platform/PickerGrab.h"
#include "preview/PixelPicker.h"
#include "preview/ScreenOverlay.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcScreenPicker, "app.velmo.preview.screenpicker")
    // A freshly shown overlay is mapped within a few round trips; tries spaced 10 ms, for a second at most.
    constexpr int kScreenPickerGrabTries = 100;
} // namespace

// Holds the grabbed input for as long as it lives, so resetting `m_input` is what releases it. It
// cannot be copied, since a second copy would release the grab twice.
struct ScreenColorPicker::InputHold {
    explicit InputHold(PickerGrab& held)
        : grab(held)
    {
    }
    ~InputHold() { grab.releaseInput(); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
    PickerGrab& grab;
};

ScreenColorPicker::ScreenColorPicker(PickerGrab& grab, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_grab(grab)
    , m_scheduler(scheduler)
{
}

// Cleans up without calling `end`, so no result is added; an unfinished `QPromise` cancels its
// future when it is destroyed.
ScreenColorPicker::~ScreenColorPicker()
{
    m_scheduler.cancel(m_task);
    if (m_filtering)
        qApp->removeEventFilter(this);
    m_input.reset();
    for (const QPointer<ScreenOverlay>& overlay : std::as_const(m_overlays))
        delete overlay.data();
    restoreOwnWindows();
}

QList<ScreenOverlay*> ScreenColorPicker::overlays() const
{
    QList<ScreenOverlay*> list;
    for (const QPointer<ScreenOverlay>& overlay : m_overlays)
        if (overlay)
            list.append(overlay.data());
    return list;
}

ScreenOverlay* ScreenColorPicker::overlayAt(const QPoint& global) const
{
    for (ScreenOverlay* overlay : overlays())
        if (overlay->geometry().contains(global))
            return overlay;
    return nullptr;
}

QFuture<ScreenPicker::Outcome> ScreenColorPicker::start()
{
    // A second call during a pick gets a failed outcome at once and leaves the running pick
    // undisturbed.
    if (m_active)
        return QtFuture::makeReadyFuture(Outcome { std::nullopt, true });
    m_active = true;
    m_answer = std::make_unique<QPromise<Outcome>>();
    m_answer->start();
    QFuture<Outcome> answer = m_answer->future();
    m_task = m_scheduler.after(Scheduler::Duration(0), this, [this] {
        if (!m_active)
            return;
        m_task = 0;
        if (!m_grab.available()) {
            qCInfo(lcScreenPicker) << "no X server to read the screens from";
            fail();
            return;
        }
        hideOwnWindows();
        // The hide requests must reach the X server before the wait begins. The settle time then
        // lets the windows vanish from the screen, or they would be in the captured image.
        m_grab.flush();
        m_task = m_scheduler.after(settleTime, this, [this] {
            if (m_active) {
                m_task = 0;
                capture();
            }
        });
    });
    return answer;
}

void ScreenColorPicker::hideOwnWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The tray icon stays: it lives embedded in the desktop's panel.
        if (!window->isVisible() || qobject_cast<ScreenOverlay*>(window) || window->inherits("QSystemTrayIconSys"))
            continue;
        // Only windows that were visible are recorded, so `restoreOwnWindows` does not bring up
        // one that was hidden before the pick.
        m_hidden.append(window);
        window->hide();
    }
}

void ScreenColorPicker::restoreOwnWindows()
{
    // Emptying the list first makes a second call harmless, and the guarded pointers skip windows
    // destroyed in the meantime.
    for (const QPointer<QWidget>& window : std::exchange(m_hidden, {}))
        if (window)
            window->show();
}

std::optional<QList<ScreenColorPicker::Capture>> ScreenColorPicker::grabScreens()
{
    QList<Capture> captures;
    for (QScreen* screen : QGuiApplication::screens()) {
        // The root window's area of this screen, in device pixels.
        const QImage image = screen->grabWindow(0).toImage();
        // One unreadable screen fails the whole capture, so no screen is left without an overlay.
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return std::nullopt;
        const QRect geometry = screen->geometry();
        // The inset is the height reserved at the top, relative to the screen: with the screen at
        // y 1080 and its available area at 1112, it is 32.
        captures.append({ geometry, screen->availableGeometry().top() - geometry.top(), image });
    }
    return captures;
}

void ScreenColorPicker::capture()
{
    // `m_freeze`, when set, supplies the captures in place of the real grab. Its images have not
    // passed the checks in `grabScreens`, so they are checked below.
    std::optional<QList<Capture>> captures = m_freeze ? m_freeze() : grabScreens();
    if (!captures || captures->isEmpty()) {
        qCInfo(lcScreenPicker) << "the screens could not be read";
        fail();
        return;
    }
    for (const Capture& c : *captures) {
        if (c.image.isNull() || c.geometry.isEmpty()) {
            qCInfo(lcScreenPicker) << "a screen gave no image";
            fail();
            return;
        }
    }
    show(*captures);
}

void ScreenColorPicker::show(const QList<Capture>& captures)
{
    if (!m_active)
        return;
    for (const Capture& c : captures) {
        auto* overlay = new ScreenOverlay(c.geometry, c.topInset, c.image);
        connect(overlay->picker(), &PixelPicker::picked, this, [this](quint32 colour) { finish(colour); });
        connect(overlay->picker(), &PixelPicker::missed, this, [] { QApplication::beep(); });
        // Created but not mapped: the window manager must never take this window over.
        if (!m_grab.makeOverlay(overlay->winId())) {
            // This overlay is not in `m_overlays` yet, so it is deleted here; `fail` removes the
            // ones already shown.
            delete overlay;
            fail();
            return;
        }
        overlay->show();
        overlay->raise();
        m_overlays.append(overlay);
    }
    qApp->installEventFilter(this);
    m_filtering = true;
    // The overlay under the mouse is pointed at once, so there is a chosen pixel before the mouse
    // first moves.
    const QPoint mouse = QCursor::pos();
    if (ScreenOverlay* under = overlayAt(mouse))
        under->picker()->pointAt(under->picker()->mapFromGlobal(QPointF(mouse)));
    takeInput(0);
}

// Tries to grab the input for the overlay under the mouse, or for the first one when the mouse is
// over none. The target is looked up anew on each try, since the mouse may have moved to another
// screen.
void ScreenColorPicker::takeInput(int attempt)
{
    if (!m_active || m_overlays.isEmpty())
        return;
    ScreenOverlay* target = overlayAt(QCursor::pos());
    if (!target)
        target = overlays().value(0);
    if (!target) {
        fail();
        return;
    }
    const PickerGrab::Outcome outcome = m_grab.grabInput(target->winId());
    if (outcome == PickerGrab::Outcome::grabbed) {
        m_input = std::make_unique<InputHold>(m_grab);
        return;
    }
    // Only `notViewable` is worth another try, as the window may still be on its way to being
    // mapped. Attempts run from 0 to 99, with 99 waits of 10 ms, about 990 ms; after that, or on
    // any other outcome, the pick fails.
    if (outcome == PickerGrab::Outcome::notViewable && attempt + 1 < kScreenPickerGrabTries) {
        m_task = m_scheduler.after(Scheduler::Duration(10), this, [this, attempt] {
            m_task = 0;
            takeInput(attempt + 1);
        });
        return;
    }
    qCInfo(lcScreenPicker) << "the keyboard or pointer is held by another client";
    fail();
}

// The flag tells a failure from a cancelled pick: both lack a colour, but it is true here and
// false when Escape calls `finish`.
void ScreenColorPicker::fail() { end(Outcome { std::nullopt, true }); }

void ScreenColorPicker::finish(std::optional<quint32> colour) { end(Outcome { colour, false }); }

void ScreenColorPicker::end(Outcome outcome)
{
    if (!m_active)
        return;
    // Cleared before anything else, so a further pick, key or failure during the cleanup finds
    // nothing to end, and the future is answered once.
    m_active = false;
    m_scheduler.cancel(std::exchange(m_task, 0));
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    m_input.reset();
    for (const QPointer<ScreenOverlay>& overlay : std::exchange(m_overlays, {})) {
        if (!overlay)
            continue;
        overlay->picker()->reset();
        overlay->hide();
        // Deleted later and not here, because `end` can run inside a signal from this overlay's
        // own picker.
        overlay->deleteLater();
    }
    restoreOwnWindows();
    // The answer comes last, when input and windows are back. The promise is moved out first, so
    // code that reacts to the result can call `start` again without its new promise being touched.
    if (const std::unique_ptr<QPromise<Outcome>> answer = std::move(m_answer)) {
        answer->addResult(outcome);
        answer->finish();
    }
}

bool ScreenColorPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active || m_overlays.isEmpty())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only the window's own delivery counts; the same press seen again on its way up is swallowed alone.
        if (watched->isWindowType())
            handleKey(static_cast<QKeyEvent*>(event)->key());
        return true;
    // Swallowed so that the program's own shortcuts do not fire during a pick. Mouse events take
    // the default branch and reach the overlays.
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Arrow keys move the point by one step, with y growing downwards, and do nothing when the mouse
// is over no overlay. Escape does not depend on the mouse position, so the pick can be left from
// anywhere.
void ScreenColorPicker::handleKey(int key)
{
    ScreenOverlay* under = overlayAt(QCursor::pos());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (under)
            under->picker()->pick();
        break;
    case Qt::Key_Escape:
        finish(std::nullopt);
        break;
    case Qt::Key_Left:
        if (under)
            under->picker()->moveBy(-1, 0);
        break;
    case Qt::Key_Right:
        if (under)
            under->picker()->moveBy(1, 0);
        break;
    case Qt::Key_Down:
        if (under)
            under->picker()->moveBy(0, 1);
        break;
    case Qt::Key_Up:
        if (under)
            under->picker()->moveBy(0, -1);
        break;
    default:
        break;
    }
}

} // namespace velmo
