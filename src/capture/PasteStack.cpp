/*
 * Pastes several items into another application by putting one step on the pasteboard at a time
 * and replacing it once the step before has been taken. What moves it on is the user's paste key
 * plus a delay, a keystroke posted from here and then read or waited out, or a read by the front
 * application. These roads share the list of steps, the current index and one slot for scheduled
 * work. After each successful write the pasteboard's change count is kept, and a different count
 * later means somebody else copied, which ends the run. stop() raises a run counter, so callbacks
 * made for an earlier run find a mismatch and do nothing.
 */
#include "capture/PasteStack.h"

#include "capture/ClipboardMonitor.h"
#include "capture/DirectPaste.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/KeyPoster.h"
#include "platform/NoticeSink.h"
#include "platform/PlatformTexts.h"

#include <QCoreApplication>
#include <QPointer>

namespace velmo {

Q_LOGGING_CATEGORY(lcPaste, "app.velmo.paste")

namespace {
    using namespace std::chrono_literals;

    const QString symbolStack = QStringLiteral("square.stack.3d.up.fill");
    const QString symbolStopped = QStringLiteral("square.stack.3d.up.slash");
    const QString symbolDone = QStringLiteral("checkmark.circle.fill");
    const QString symbolClipboard = QStringLiteral("doc.on.clipboard");
    constexpr std::chrono::milliseconds finishShown = 1900ms;
    constexpr std::chrono::milliseconds stepShown = 3000ms;
    constexpr std::chrono::milliseconds startShown = 5000ms;
    const QString copiedElse = QStringLiteral("You copied something else");

    QString itemsPasted(qsizetype n)
    {
        return n == 1 ? QStringLiteral("1 item pasted") : QStringLiteral("%1 items pasted").arg(n);
    }
    const char* yesNo(bool b) { return b ? "1" : "0"; }
    // Stands for two things: a handoff that does not lapse yet, and a posting time so late that no
    // read can count as coming after it.
    constexpr Scheduler::Duration distantFuture = Scheduler::Duration::max();
} // namespace

const QLoggingCategory& PasteStack::log() { return lcPaste(); }

PasteStack::PasteStack(Services services, QObject* parent)
    : QObject(parent)
    , m_monitor(services.monitor)
    , m_board(services.board)
    , m_hud(services.hud)
    , m_directPaste(services.directPaste)
    , m_keys(services.keys)
    , m_poster(services.poster)
    , m_front(services.front)
    , m_trust(services.trust)
    , m_scheduler(services.scheduler)
{
    // The default hooks hold a guarded pointer, so a call made after the DirectPaste object is
    // gone answers false instead of reaching into freed memory.
    QPointer<DirectPaste> direct(&m_directPaste);
    sendPaste = [direct](const std::optional<RunningApplication>& app, std::function<bool()> allowed) -> QFuture<bool> {
        if (!direct)
            return QtFuture::makeReadyFuture(false);
        return direct->paste(app, 0, Scheduler::Duration::zero(), std::move(allowed));
    };
    takesOneFilePerPaste = [direct](const std::optional<RunningApplication>& app) {
        return direct && direct->takesOneFilePerPaste(app);
    };

    // Connected for the whole life of the object; appActivated() returns at once while there is no
    // handoff.
    connect(&m_front, &FrontApplication::didActivateApplication, this, &PasteStack::appActivated);
}

PasteStack::~PasteStack()
{
    // Unlike stop(), destruction shows no notice and emits no finished().
    removeKeyMonitor();
    cancelAdvance();
    // The keystroke's test of the run reads this object: it is called off first.
    cancelUnfinished(m_sendingPaste);
}

// ---- shared pieces ---------------------------------------------------------------------------------------

void PasteStack::stop(bool silently, const std::optional<QString>& reason)
{
    // Also the reset that start(), startPastingAll(), offerFirst() and armHandoff() run before
    // they set their own state, so finished() is emitted even if nothing was running.
    if (m_pastesAll) {
        qCDebug(lcPaste, "stop (silently %s): %s at step %d", yesNo(silently),
            qUtf8Printable(reason.value_or(QStringLiteral("-"))), m_index + 1);
    }
    removeKeyMonitor();
    cancelAdvance();
    // Kept before the reset because the notice needs it. The index counts the steps already left
    // behind: stopping while the third item is current, at index 2, reports "2 pasted".
    const int pasted = m_index;
    m_items.clear();
    m_index = 0;
    m_pastesAll = m_running = m_readDriven = false;
    m_target.reset();
    m_handoff.reset();
    m_wholeOnClipboard = false;
    // Read callbacks, settled pastes and the keystroke's permission test carry the run they were
    // made in. Those of run 4 compare it with 5 from here on and give up.
    ++m_run;
    if (!silently) {
        m_hud.show({ QStringLiteral("Sequence stopped"), reason.value_or(QStringLiteral("%1 pasted").arg(pasted)),
                       symbolStopped },
            finishShown);
    }
    Q_EMIT finished();
}

bool PasteStack::isTextStep(int i) const
{
    // An index outside the list is answered with false, so callers need not check it first. Links
    // count as text.
    if (i < 0 || i >= m_items.size())
        return false;
    const ClipKind kind = m_items.at(i).payload.kind();
    return kind == ClipKind::text || kind == ClipKind::link;
}

bool PasteStack::countsAsFrontRead(const PasteboardRead& read) const
{
    // Only the front application's reads count: a clipboard tool that reads every new copy must not move a
    // sequence on. A reader that cannot be told apart is not known to be the front application.
    if (read.readerPid == 0)
        return false;
    const std::optional<RunningApplication> front = m_front.frontmost();
    return front && front->pid == read.readerPid;
}

bool PasteStack::writeStep(int i, bool transient)
{
    // A step that is not text is written without a read callback, so in paste all it moves on by
    // keyStepDelay alone. A text step reports its reads and can move on sooner.
    Q_ASSERT(i >= 0 && i < m_items.size());
    if (!isTextStep(i))
        return m_monitor.write(m_items.at(i).payload, false, transient);
    const int run = m_run;
    return m_monitor.write(
        m_items.at(i).payload, false, transient, this,
        [this, i, run](const PasteboardRead& read) {
            // The moment of the read is later compared with the time of the keystroke, to tell a
            // read caused by the paste from an earlier one.
            const Scheduler::Duration at = m_scheduler.now();
            if (countsAsFrontRead(read))
                stepRead(i, run, at, read.type);
        },
        false);
}

bool PasteStack::writeReadStep(int i, bool transient)
{
    // Each step gets a read callback here, unlike in writeStep(): a read is the one thing that
    // moves this sequence on, with no timer to fall back on.
    Q_ASSERT(i >= 0 && i < m_items.size());
    // A picture or file step is written eagerly, its data ready at once. Every read of its content counts,
    // not only a request for its text: most programs that paste a picture ask for nothing but the picture.
    const int run = m_run;
    return m_monitor.write(
        m_items.at(i).payload, false, transient, this,
        [this, i, run](const PasteboardRead& read) {
            if (countsAsFrontRead(read))
                readStepTaken(i, run);
        },
        !isTextStep(i));
}

void PasteStack::installKeyMonitor()
{
    // A second connection beside the old one would deliver each key twice.
    removeKeyMonitor();
    m_keyMonitor = connect(&m_keys, &KeyStream::keyDown, this, &PasteStack::handle);
    // If the stream does not start, the connection is dropped again, so m_keyMonitor tests false
    // and isKeyDriven() with it.
    if (!m_keys.start())
        removeKeyMonitor();
}

void PasteStack::removeKeyMonitor()
{
    // Disconnecting an empty connection does nothing, so this may be called in any state. The key
    // stream itself is not stopped here.
    disconnect(m_keyMonitor);
    m_keyMonitor = {};
}

void PasteStack::cancelAdvance()
{
    // Zero means that nothing is scheduled.
    if (m_advanceWork != 0)
        m_scheduler.cancel(m_advanceWork);
    m_advanceWork = 0;
}

void PasteStack::schedule(Scheduler::Duration delay, std::function<void()> work)
{
    // There is one slot, so a new request replaces the waiting one. Paste all relies on this to
    // shorten a wait: a step due at 1600 ms that is read at 1050 ms becomes due at 1200 ms.
    cancelAdvance();
    m_advanceWork = m_scheduler.after(delay, this, [this, work = std::move(work)] {
        // Cleared before the work runs, because the work may schedule again. Clearing it
        // afterwards would wipe the new task's id, and cancelAdvance() could no longer reach that
        // task.
        m_advanceWork = 0;
        work();
    });
}

QString PasteStack::typesOf(int i) const
{
    QStringList types;
    for (const ClipboardPayload::Item& item : m_items.at(i).payload.items()) {
        for (const Representation& rep : item)
            types.append(rep.type);
    }
    return types.join(QLatin1Char(','));
}

QString PasteStack::nameOr(const std::optional<RunningApplication>& app, const QString& fallback)
{
    // An application with an empty name gets the fallback too, so a notice is not left with a gap.
    return app && !app->name.isEmpty() ? app->name : fallback;
}

// ---- key-driven sequence ---------------------------------------------------------------------------------

bool PasteStack::start(const QList<PasteStep>& steps)
{
    stop(true);
    if (steps.isEmpty())
        return false;
    // The trust request is made here but not in startPastingAll(), which just answers false so
    // that its caller can take another road.
    if (requiresTrust && !m_trust.isTrusted()) {
        m_trust.requestTrust();
        return false;
    }
    m_items = steps;
    m_index = 0;
    m_pasteKey = m_directPaste.pasteKeyCode();
    // A refused first write would leave the previous contents for the first Ctrl+V to paste: stop instead.
    if (!m_monitor.write(m_items.first().payload, false, true)) {
        stop(false);
        return false;
    }
    // Taken after the write, since the write itself changes the count. Taken before, it would make
    // the first Ctrl+V look like one that follows a foreign copy.
    m_expectedChange = m_board.changeCount();
    installKeyMonitor();
    showProgress();
    return true;
}

void PasteStack::showProgress()
{
    // The index must be valid here. It is shown counted from 1: with three steps, index 0 gives "1
    // of 3" and index 1 gives "2 of 3".
    const qsizetype n = m_items.size();
    const QString title = m_index == 0
        ? QStringLiteral("Ready · press %1 to paste 1 of %2").arg(PlatformTexts::pasteKeys()).arg(n)
        : QStringLiteral("Pasting in sequence · %1 of %2").arg(m_index + 1).arg(n);
    const QString subtitle = QStringLiteral("Next: “%1” · esc stops").arg(m_items.at(m_index).label);
    m_hud.show({ title, subtitle, symbolStack }, std::nullopt);
}

void PasteStack::handle(const KeyEvent& event)
{
    // Flags other than these four are dropped, so that the comparison with plain Ctrl below does
    // not fail because of them. Ctrl+Shift+V still does not match.
    const KeyModifiers counted = event.modifiers
        & (KeyModifiers(KeyModifier::shift) | KeyModifier::ctrl | KeyModifier::alt | KeyModifier::super);
    if ((counted & KeyModifier::ctrl) && m_pastesAll)
        qCDebug(lcPaste, "key seen: flags %u running %s", uint(counted.toInt()), yesNo(m_running));

    if (event.keysym == Keysym::escape) {
        // Paste all that is armed but not yet started ignores Escape and stays armed. Once it
        // runs, Escape stops it.
        if (m_pastesAll && !m_running)
            return;
        stop(false);
        return;
    }
    // Either the letter or the key code is enough, so the paste key is recognised even where the
    // key gives a letter other than V.
    const bool pasteKey = counted == KeyModifiers(KeyModifier::ctrl)
        && (event.textIgnoringModifiers.toLower() == QLatin1String("v") || event.keycode == m_pasteKey);
    if (!pasteKey)
        return;

    if (m_pastesAll) {
        // The run posts its own keystrokes by now; a further Ctrl+V must not start it again.
        if (m_running)
            return;
        // With the count unchanged, this Ctrl+V pastes step 0, so the run takes over from the step
        // after it.
        if (m_board.changeCount() == m_expectedChange) {
            firstPasted(m_front.frontmost());
        } else {
            qCInfo(lcPaste, "⌘V after another copy: disarmed");
            // The user is pasting something else they copied, so the armed run ends without a
            // notice. A key-driven sequence in the same case says why it stopped.
            stop(true);
        }
        return;
    }
    if (m_board.changeCount() == m_expectedChange)
        schedule(keyStepDelay, [this] { advance(); });
    else
        stop(false, copiedElse);
}

void PasteStack::advance()
{
    if (!m_keyMonitor)
        return;
    // Checked again because another copy may have been made during the delay, and writing the next
    // step would overwrite it.
    if (m_board.changeCount() != m_expectedChange) {
        stop(false, copiedElse);
        return;
    }
    ++m_index;
    // The end is reached one key press after the last step was written: with three steps, the
    // third Ctrl+V brings the index to 3. The last item stays on the pasteboard.
    if (m_index >= m_items.size()) {
        const qsizetype n = m_items.size();
        removeKeyMonitor();
        m_items.clear();
        m_index = 0;
        m_hud.show({ QStringLiteral("Sequence finished"), itemsPasted(n), symbolDone }, finishShown);
        Q_EMIT finished();
        return;
    }
    // A refused write would let the next Ctrl+V paste the previous step again while the notice counts on.
    if (!m_monitor.write(m_items.at(m_index).payload, false, true)) {
        stop(false);
        return;
    }
    m_expectedChange = m_board.changeCount();
    showProgress();
}

// ---- paste all -------------------------------------------------------------------------------------------

bool PasteStack::startPastingAll(const QList<ClipboardPayload>& steps, const std::optional<ClipboardPayload>& whole,
    const std::optional<RunningApplication>& app, bool transient)
{
    stop(true);
    // A single step needs no sequence. Nothing has been written at this point, but whatever ran
    // before has been stopped.
    if (steps.size() < 2)
        return false;
    if (requiresTrust && !m_trust.isTrusted())
        return false;
    for (const ClipboardPayload& step : steps)
        m_items.append({ step, QString() });
    m_index = 0;
    m_pasteKey = m_directPaste.pasteKeyCode();
    if (!writeStep(0, transient)) {
        // m_pastesAll and the handoff are not set yet, so clearing the list is enough to be idle
        // again.
        m_items.clear();
        return false;
    }
    m_expectedChange = m_board.changeCount();
    m_pastesAll = true;
    // The offer has no end while the run lasts; finish() gives it one. Without a whole payload
    // there is nothing to hand over.
    if (whole)
        m_handoff = Handoff { steps, *whole, app, distantFuture };
    qCInfo(lcPaste, "paste all armed: %d steps, first types %s", int(steps.size()), qUtf8Printable(typesOf(0)));
    installKeyMonitor();
    return true;
}

void PasteStack::firstPasted(const std::optional<RunningApplication>& app)
{
    // The first paste can be reported by handle() or by a caller that posted it. A second report
    // finds the run under way and is ignored, so one paste does not start it twice.
    if (!m_pastesAll || m_running) {
        qCInfo(lcPaste, "firstPasted ignored: armed %s running %s", yesNo(m_pastesAll), yesNo(m_running));
        return;
    }
    m_running = true;
    qCDebug(lcPaste, "first card pasted into %s, %d to go", qUtf8Printable(nameOr(app, QStringLiteral("?"))),
        int(m_items.size()) - 1);
    m_target = app ? app : m_front.frontmost();
    m_hud.show({ QStringLiteral("Pasting %1 items").arg(m_items.size()), QStringLiteral("esc stops"), symbolStack },
        std::nullopt);
    pasteNext();
}

void PasteStack::pasteNext()
{
    const Scheduler::Duration now = m_scheduler.now();
    // The keystroke of step 0 was made before this call, so its read may already have happened and
    // is accepted from 300 ms back: at 10000 ms, a read at 9800 ms counts and the wait is 150 ms
    // instead of 600. For later steps, time counts from now.
    m_postedAt = m_index == 0 ? now - firstReadAllowance : now;
    if (m_lastRead && m_lastRead->run == m_run && m_lastRead->step == m_index && m_lastRead->at >= m_postedAt)
        scheduleStep(textReadDelay);
    else
        scheduleStep(keyStepDelay);
}

void PasteStack::stepRead(int step, int run, Scheduler::Duration at, const QString& type)
{
    // Recorded even when the run has not started, because the application may read step 0 before
    // firstPasted() is called; pasteNext() looks the mark up.
    m_lastRead = ReadMark { step, run, at };
    if (m_running && run == m_run && step == m_index && at >= m_postedAt) {
        qCInfo(lcPaste, "step %d/%d read by the app: %s", step + 1, int(m_items.size()), qUtf8Printable(type));
        // Replaces the longer wait. Each further read of the same step restarts it, so reads at
        // 1050 and 1100 ms move on at 1250 ms, after the last of them.
        scheduleStep(textReadDelay);
    }
}

void PasteStack::scheduleStep(Scheduler::Duration delay)
{
    const int run = m_run;
    schedule(delay, [this, run] { stepAction(run); });
}

void PasteStack::stepAction(int run)
{
    if (!m_pastesAll || run != m_run) {
        qCInfo(lcPaste, "step skipped: no longer armed");
        return;
    }
    if (m_board.changeCount() != m_expectedChange) {
        qCInfo(lcPaste, "stopped: clipboard changed");
        stop(false, copiedElse);
        return;
    }
    ++m_index;
    // Until pasteNext() sets a real time, no read can pass the test in stepRead(). A read that
    // comes between writing the step and posting its keystroke would otherwise move on before the
    // step was pasted.
    m_postedAt = distantFuture;
    if (m_index >= m_items.size()) {
        finish();
        return;
    }
    const bool secure = m_poster.secureInputActive();
    // With secure input active the write is not even tried, so the pasteboard keeps the previous
    // step.
    if (!secure && writeStep(m_index, true)) {
        qCInfo(lcPaste, "step %d/%d written: %s", m_index + 1, int(m_items.size()), qUtf8Printable(typesOf(m_index)));
        m_expectedChange = m_board.changeCount();
        // A stop while the keystroke still waits for the target calls it off: it would paste a step the
        // user no longer wants.
        cancelUnfinished(m_sendingPaste);
        m_sendingPaste = sendPaste(m_target, [this, run] { return m_run == run; });
        whenSettled(m_sendingPaste, this, [this, run](bool posted) {
            // The run may have been stopped, and another begun, while the keystroke waited; its
            // result must not touch the new one.
            if (m_run != run)
                return;
            if (posted) {
                // Closes the loop: wait for a read or the delay, write the next step, post, and
                // come back here.
                pasteNext();
                return;
            }
            qCInfo(lcPaste, "stopped: could not paste into target");
            stop(false,
                QStringLiteral("%1 pasted · %2 wasn’t in front")
                    .arg(m_index)
                    .arg(nameOr(m_target, QStringLiteral("the app"))));
        });
        return;
    }
    qCInfo(lcPaste, "stopped: secure input %s or write failed", yesNo(secure));
    stop(false);
}

void PasteStack::finish()
{
    // Copied before the reset below. stop() is not used here because it would drop the handoff,
    // which has to outlive the run.
    const std::optional<RunningApplication> target = m_target;
    const qsizetype n = m_items.size();
    removeKeyMonitor();
    m_items.clear();
    m_index = 0;
    m_pastesAll = m_running = false;
    m_target.reset();
    if (m_handoff) {
        if (target)
            m_handoff->app = target;
        // The offer now lapses: finishing at 10000 ms keeps it until 70000 ms. It belongs to the
        // application that was really pasted into, if that is known.
        m_handoff->until = m_scheduler.now() + handoffLapse;
    }
    m_hud.show({ itemsPasted(n), QString(), symbolDone }, finishShown);
    Q_EMIT finished();
}

// ---- read-driven sequence and handoff --------------------------------------------------------------------

bool PasteStack::offerFirst(const QList<ClipboardPayload>& steps, const ClipboardPayload& whole,
    const std::optional<RunningApplication>& app, bool transient)
{
    if (steps.isEmpty())
        return false;
    qCDebug(
        lcPaste, "card by card: %d steps for %s", int(steps.size()), qUtf8Printable(nameOr(app, QStringLiteral("?"))));
    stop(true);
    m_handoff = Handoff { steps, whole, app, distantFuture };
    m_wholeOnClipboard = false;
    // If the write below is refused, the handoff remains and is judged by this count.
    m_expectedChange = m_board.changeCount();
    for (const ClipboardPayload& step : steps)
        m_items.append({ step, QString() });
    m_index = 0;
    // Set before the write, because readStepTaken() ignores reads while it is false.
    m_readDriven = true;
    if (!writeReadStep(0, transient)) {
        m_items.clear();
        m_readDriven = false;
        return false;
    }
    m_expectedChange = m_board.changeCount();
    m_hud.show(
        { QStringLiteral("%1 takes one picture per paste").arg(nameOr(app, QStringLiteral("This app"))),
            QStringLiteral("Each %1 pastes the next · 1 of %2").arg(PlatformTexts::pasteKeys()).arg(steps.size()),
            symbolStack },
        startShown);
    return true;
}

void PasteStack::readStepTaken(int step, int run)
{
    if (!m_readDriven || run != m_run || step != m_index)
        return;
    qCInfo(lcPaste, "card by card: step %d/%d taken", step + 1, int(m_items.size()));
    // A program may read several types in one paste. Each read restarts the delay, so the step
    // changes once, 150 ms after the last read for text and 300 ms for other kinds.
    const Scheduler::Duration delay = isTextStep(step) ? textReadDelay : otherReadDelay;
    schedule(delay, [this, run] { nextReadStep(run); });
}

void PasteStack::nextReadStep(int run)
{
    if (!m_readDriven || run != m_run)
        return;
    if (m_board.changeCount() != m_expectedChange) {
        stop(false, copiedElse);
        return;
    }
    ++m_index;
    if (m_index < m_items.size()) {
        if (!writeReadStep(m_index, true)) {
            stop(false);
            return;
        }
        m_expectedChange = m_board.changeCount();
        qCInfo(lcPaste, "card by card: step %d/%d on the clipboard", m_index + 1, int(m_items.size()));
        m_hud.show({ QStringLiteral("Ready · %1 of %2").arg(m_index + 1).arg(m_items.size()),
                       QStringLiteral("%1 pastes the next card").arg(PlatformTexts::pasteKeys()), symbolStack },
            stepShown);
        return;
    }
    const qsizetype n = m_items.size();
    // Ends without stop(), so that the handoff survives and can still serve another application
    // until it lapses.
    m_readDriven = false;
    m_items.clear();
    m_index = 0;
    if (m_handoff)
        m_handoff->until = m_scheduler.now() + handoffLapse;
    m_hud.show({ itemsPasted(n), QString(), symbolDone }, finishShown);
}

void PasteStack::armHandoff(
    const QList<ClipboardPayload>& steps, const ClipboardPayload& whole, const std::optional<RunningApplication>& app)
{
    stop(true);
    m_handoff = Handoff { steps, whole, app, distantFuture };
    m_wholeOnClipboard = true;
    // Nothing is written here: the present count is taken to be that of the caller's own write.
    // Call this directly after that write, or a foreign copy made in between would pass for it.
    m_expectedChange = m_board.changeCount();
}

void PasteStack::showReadyNotice(const QString& name, qsizetype count)
{
    m_hud.show({ QStringLiteral("Ready for %1 · press %2").arg(name, PlatformTexts::pasteKeys()),
                   QStringLiteral("It pastes all %1 items").arg(count), symbolClipboard },
        stepShown);
}

void PasteStack::appActivated(const RunningApplication& app)
{
    if (!m_handoff)
        return;
    // Bringing this program's own window to the front neither uses up nor drops the offer.
    if (app.pid == QCoreApplication::applicationPid())
        return;
    // During a running paste all the target is the application served; otherwise it is the one the
    // handoff was made for. Returning to it changes nothing.
    const std::optional<RunningApplication>& served = m_target ? m_target : m_handoff->app;
    if (served && served->pid == app.pid)
        return;
    // Another copy or a lapsed offer drops the handoff alone. A run still in progress finds the
    // changed count by itself at its next step.
    if (m_board.changeCount() != m_expectedChange || m_scheduler.now() >= m_handoff->until) {
        m_handoff.reset();
        return;
    }
    const QString name = app.name.isEmpty() ? QStringLiteral("this app") : app.name;
    // A copy is needed: the calls below run stop(), which resets m_handoff while they still use
    // the steps and the payload passed to them.
    const Handoff offer = *m_handoff;
    if (takesOneFilePerPaste && takesOneFilePerPaste(app)) {
        // Step 0 is already on the pasteboard and suits this application as well, so the armed run
        // just changes whom it serves.
        if (m_pastesAll && !m_running) {
            m_handoff->app = app;
            return;
        }
        qCInfo(lcPaste, "handoff: %d steps re-armed for another one-file app", int(offer.steps.size()));
        // Arming fails without trust, with fewer than two steps or when the write is refused.
        // offerFirst() then takes over, since it posts no keystrokes and follows reads.
        if (startPastingAll(offer.steps, offer.whole, app, true)) {
            showReadyNotice(name, offer.steps.size());
            return;
        }
        qCInfo(lcPaste, "handoff: no paste automation, first step only");
        offerFirst(offer.steps, offer.whole, app, true);
        return;
    }
    if (m_wholeOnClipboard) {
        m_handoff->app = app;
        return;
    }
    qCInfo(lcPaste, "handoff: all %d steps as one item for a native app", int(offer.steps.size()));
    // Ends the old run before the write, so that its pending work cannot replace the whole payload
    // with a single step. The handoff goes with it and is made anew only if the write succeeds.
    stop(true);
    if (!m_monitor.write(offer.whole, false, true))
        return;
    m_handoff = Handoff { offer.steps, offer.whole, app, distantFuture };
    m_wholeOnClipboard = true;
    m_expectedChange = m_board.changeCount();
    showReadyNotice(name, offer.steps.size());
}

} // namespace velmo
