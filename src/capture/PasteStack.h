#pragma once

#include "capture/PasteStep.h"
#include "platform/FrontApplication.h"
#include "platform/KeyStream.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <functional>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class ClipboardMonitor;
class DirectPaste;
class KeyPoster;
class NoticeSink;

// Puts several history items into another application one after another through the general pasteboard:
// the key-driven sequence, paste all, the read-driven sequence, and the handoff of a pending multi-item
// paste to another application. GUI thread only.
class PasteStack : public QObject {
    Q_OBJECT
public:
    // Posts one paste keystroke into `app`; `allowed` is asked before every attempt. The answer is whether it
    // was posted; cancelling it calls the paste off, and `allowed` is not asked again.
    using SendPaste
        = std::function<QFuture<bool>(const std::optional<RunningApplication>& app, std::function<bool()> allowed)>;
    using OneFileTest = std::function<bool(const std::optional<RunningApplication>& app)>;

    static constexpr Scheduler::Duration keyStepDelay { 600 };
    static constexpr Scheduler::Duration textReadDelay { 150 };
    static constexpr Scheduler::Duration otherReadDelay { 300 };
    static constexpr Scheduler::Duration firstReadAllowance { 300 };
    static constexpr Scheduler::Duration handoffLapse { 60000 };

    // The services the stack uses; they outlive it.
    struct Services {
        ClipboardMonitor& monitor;
        Pasteboard& board;
        NoticeSink& hud;
        DirectPaste& directPaste;
        KeyStream& keys;
        KeyPoster& poster;
        FrontApplication& front;
        AccessibilityTrust& trust;
        Scheduler& scheduler;
    };

    explicit PasteStack(Services services, QObject* parent = nullptr);
    ~PasteStack() override;

    // The key-driven sequence; true when it started.
    bool start(const QList<PasteStep>& steps);
    // Arms paste all for `app`; true when armed. `transient` applies to the first step's write only.
    bool startPastingAll(const QList<ClipboardPayload>& steps, const std::optional<ClipboardPayload>& whole,
        const std::optional<RunningApplication>& app, bool transient);
    // The first paste of an armed paste all has been posted into `app`.
    void firstPasted(const std::optional<RunningApplication>& app);
    // The read-driven sequence; true when the first step is on the pasteboard.
    bool offerFirst(const QList<ClipboardPayload>& steps, const ClipboardPayload& whole,
        const std::optional<RunningApplication>& app, bool transient);
    // The caller has just written `whole` for `app`; holds the offer of the steps.
    void armHandoff(const QList<ClipboardPayload>& steps, const ClipboardPayload& whole,
        const std::optional<RunningApplication>& app);
    // Ends whatever runs.
    void stop(bool silently, const std::optional<QString>& reason = std::nullopt);

    bool pastesAll() const { return m_pastesAll; }
    bool isRunning() const { return m_running; }
    bool isReadDriven() const { return m_readDriven; }
    bool isKeyDriven() const { return !m_items.isEmpty() && bool(m_keyMonitor) && !m_pastesAll && !m_readDriven; }
    bool isIdle() const
    {
        return m_items.isEmpty() && !m_pastesAll && !m_running && !m_readDriven && !m_keyMonitor && !m_target;
    }
    bool hasHandoff() const { return m_handoff.has_value(); }
    // The step on the pasteboard now, counted from 0.
    int index() const { return m_index; }
    int stepCount() const { return int(m_items.size()); }
    int runCounter() const { return m_run; }

    // The category of every message of paste in sequence and of the program's other paste roads.
    static const QLoggingCategory& log();

Q_SIGNALS:
    // The sequence, paste all or handoff ended, stopped or ran out.
    void finished();

public:
    bool requiresTrust = true;
    SendPaste sendPaste;
    OneFileTest takesOneFilePerPaste;

private:
    struct ReadMark {
        int step = 0;
        int run = 0;
        Scheduler::Duration at {};
    };
    struct Handoff {
        QList<ClipboardPayload> steps;
        ClipboardPayload whole;
        std::optional<RunningApplication> app;
        Scheduler::Duration until {};
    };

    bool writeStep(int i, bool transient);
    bool writeReadStep(int i, bool transient);
    bool isTextStep(int i) const;
    bool countsAsFrontRead(const PasteboardRead& read) const;
    void installKeyMonitor();
    void removeKeyMonitor();
    void cancelAdvance();
    void schedule(Scheduler::Duration delay, std::function<void()> work);

    void handle(const KeyEvent& event);
    void advance();
    void showProgress();
    void pasteNext();
    void scheduleStep(Scheduler::Duration delay);
    void stepAction(int run);
    void stepRead(int step, int run, Scheduler::Duration at, const QString& type);
    void finish();

    void readStepTaken(int step, int run);
    void nextReadStep(int run);
    void appActivated(const RunningApplication& app);
    void showReadyNotice(const QString& name, qsizetype count);

    QString typesOf(int i) const;
    static QString nameOr(const std::optional<RunningApplication>& app, const QString& fallback);

    ClipboardMonitor& m_monitor;
    Pasteboard& m_board;
    NoticeSink& m_hud;
    DirectPaste& m_directPaste;
    KeyStream& m_keys;
    KeyPoster& m_poster;
    FrontApplication& m_front;
    AccessibilityTrust& m_trust;
    Scheduler& m_scheduler;

    QList<PasteStep> m_items;
    int m_index = 0;
    QMetaObject::Connection m_keyMonitor;
    Scheduler::TaskId m_advanceWork = 0;
    // The keystroke of the step being pasted, while it waits for the target.
    QFuture<bool> m_sendingPaste;
    qint64 m_expectedChange = 0;
    quint32 m_pasteKey = 0;
    bool m_pastesAll = false;
    bool m_running = false;
    bool m_readDriven = false;
    std::optional<RunningApplication> m_target;
    int m_run = 0;
    Scheduler::Duration m_postedAt = Scheduler::Duration::max();
    std::optional<ReadMark> m_lastRead;
    std::optional<Handoff> m_handoff;
    bool m_wholeOnClipboard = false;
};

} // namespace velmo
