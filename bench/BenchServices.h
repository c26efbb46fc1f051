/*
 * Gives the benchmarks in-memory and do-nothing versions of the platform interfaces, so the code
 * under test can run without touching the desktop. The pasteboard and the settings keep real
 * state, while the others give fixed answers. A benchmark puts text on the pasteboard, which
 * raises the change count and announces it, and then runs the event loop with waitUntil until the
 * effect it waits for has come. One mutex guards the pasteboard's items and count, and the
 * contents objects handed to readers lock the same one.
 */
#pragma once

// Quiet stand-ins for the services a benchmark of the model or the shelf does not use, and the texts its
// histories are filled with.
#include "app/model/AppModel.h"
#include "capture/CaptureGate.h"
#include "cards/CardLoads.h"
#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/FrontApplication.h"
#include "platform/KeyPoster.h"
#include "platform/KeyStream.h"
#include "platform/NoticeSink.h"
#include "platform/Pasteboard.h"
#include "platform/SessionMonitor.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowStates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QMap>
#include <QMutex>
#include <atomic>
#include <functional>
#include <map>

namespace velmo::bench {

// No application in front.
class NoFrontApplication final : public FrontApplication {
public:
    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
    bool isRunning(const RunningApplication&) override { return false; }
};

// A session that never sleeps or changes hands.
class QuietSession final : public SessionMonitor { };

// Lets every copy through.
class OpenCaptureGate final : public CaptureGate {
public:
    bool canCapture() const override { return true; }
};

// Runs the event loop until `done` holds; false when `ms` passed first.
inline bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even when
        // `ms` is 0.
        if (t.elapsed() > ms)
            return false;
        // The 5 ends a pass after about 5 ms, so a steady stream of events cannot hold off the
        // next look at the condition and the deadline. A pass with nothing pending returns at
        // once, so this wait spins instead of sleeping.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class MemoryPasteboard final : public Pasteboard {
public:
    qint64 changeCount() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }
    std::unique_ptr<PasteboardContents> open(std::stop_token) override { return std::make_unique<Contents>(*this); }
    using Pasteboard::open;
    // The object and the read handler are ignored: the bytes are taken over here, and the handler
    // is never called.
    bool write(const QList<PasteboardItem>& items, QObject*, ReadHandler) override
    {
        qint64 count;
        {
            QMutexLocker lock(&m_mutex);
            m_items.clear();
            for (const PasteboardItem& item : items)
                m_items.append(item.representations);
            // Raised under the same lock that replaced the items, so no reader can find new items
            // beside the old count.
            count = ++m_count;
        }
        // Emitted after the lock is released, because the mutex is not recursive: a directly
        // connected slot that asked for the count or the items would otherwise deadlock. The local
        // copy carries the number out of the locked part.
        Q_EMIT changeCountChanged(count);
        return true;
    }
    // Another application copies `text`; the change is announced at once, as the X11 pasteboard does.
    void copy(const QString& text)
    {
        qint64 count;
        {
            QMutexLocker lock(&m_mutex);
            // One item with one representation: the outer braces list the items, the inner ones
            // the types offered for that item.
            m_items = { { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } };
            count = ++m_count;
        }
        Q_EMIT changeCountChanged(count);
    }
    // When the reader last took data off the pasteboard.
    std::atomic<qint64> lastRead { 0 };
    // Borrowed, never deleted here. While it is null, reads leave `lastRead` alone; otherwise that
    // holds nanoseconds since this clock was started. Set it before reading begins, since the
    // pointer itself is not guarded.
    QElapsedTimer* clock = nullptr;

private:
    // A live view and not a copy: each call locks the board and looks at it as it is then, so a
    // copy made between items() and data() shows up in the second call. It holds a reference, so
    // the board must outlive it.
    class Contents final : public PasteboardContents {
    public:
        explicit Contents(MemoryPasteboard& board)
            : m_board(board)
        {
        }
        qint64 changeCount() override { return m_board.changeCount(); }
        std::optional<QList<QStringList>> items() override
        {
            QMutexLocker lock(&m_board.m_mutex);
            QList<QStringList> types;
            for (const auto& item : m_board.m_items) {
                QStringList names;
                for (const Representation& rep : item)
                    names.append(rep.type);
                types.append(names);
            }
            return types;
        }
        std::optional<QByteArray> data(int item, const QString& type) override
        {
            // Stamped before the lookup, so a request for a missing item or type counts as a read
            // too.
            if (m_board.clock)
                m_board.lastRead = m_board.clock->nsecsElapsed();
            QMutexLocker lock(&m_board.m_mutex);
            // An index taken from an earlier items() can be out of range by now if a shorter write
            // came in between.
            if (item < 0 || item >= m_board.m_items.size())
                return std::nullopt;
            for (const Representation& rep : m_board.m_items[item])
                if (rep.type == type)
                    return rep.data;
            return std::nullopt;
        }
        bool failed() const override { return false; }

    private:
        MemoryPasteboard& m_board;
    };

    mutable QMutex m_mutex;
    QList<QList<Representation>> m_items;
    // Starts at 1, so the first copy or write announces 2.
    qint64 m_count = 1;
};

// Keeps settings for the life of the object only. Setting a key again replaces its value, removing
// an absent key returns false, and keys come back sorted because the map is ordered.
class Settings final : public SettingsStore {
public:
    std::optional<SettingsValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<SettingsValue>(*it);
    }
    bool setValue(const QString& key, const SettingsValue& value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override { return m_values.remove(key) > 0; }
    QStringList keys() const override { return m_values.keys(); }

private:
    QMap<QString, SettingsValue> m_values;
};

// One object serves five interfaces. Trust and posting are granted and secure input is reported
// off, so a caller that asks first is not turned away, yet posting a key only returns true and
// sends nothing.
struct Silent final : SoundPlayer, AccessibilityTrust, KeyPoster, NoticeSink, ApplicationInfo {
    QStringList soundNames() const override { return {}; }
    bool play(const QString&, float) override { return false; }
    bool isTrusted() override { return true; }
    bool requestTrust() override { return true; }
    void show(const NoticeContent&, std::optional<std::chrono::milliseconds>) override { }
    bool canPost() override { return true; }
    quint32 pasteKeyCode() override { return 55; }
    bool postKeyCode(quint32, KeyModifiers, int) override { return true; }
    bool postKeysym(quint32, KeyModifiers, int) override { return true; }
    bool secureInputActive() override { return false; }
    std::optional<QString> executablePath(qint64) override { return std::nullopt; }
};

struct Editor final : FrontApplication {
    std::optional<RunningApplication> frontmost() override
    {
        return RunningApplication { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 1 };
    }
    bool isRunning(const RunningApplication&) override { return true; }
};

struct AlwaysAwake final : SessionMonitor { };

struct NoKeys final : KeyStream {
    bool start() override { return false; }
};

// The futures are finished when they are returned, so waiting on one does not block; a null image
// or an empty optional stands for nothing found.
struct NoLoads final : CardLoads {
    QFuture<QImage> thumbnail(const Clip&) override { return QtFuture::makeReadyFuture(QImage()); }
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip&) override
    {
        return QtFuture::makeReadyFuture(std::optional<LinkMeta>());
    }
    QImage applicationIcon(const QString&) override { return {}; }
};

struct NoWindowManager final : WindowStates {
    bool apply(quintptr, const QList<State>&) override { return true; }
    bool clear(quintptr, const QList<State>&) override { return true; }
};

inline QString noteText(qint64 n)
{
    static const QStringList words { QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
        QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot") };
    QString body = QStringLiteral("note %1 ").arg(n);
    // The text depends on `n` alone, so runs are repeatable. For n = 0 it begins "note 0 alpha0
    // delta1 alpha2": i * 3 modulo 6 is 0 or 3 in turn, so a note alternates between two words.
    // `n` must not be negative, or the remainder could be a negative index.
    for (int i = 0; i < 12; ++i)
        body += words[(n * 7 + i * 3) % words.size()] + QString::number((n + i) % 97) + QLatin1Char(' ');
    return body;
}

} // namespace velmo::bench
