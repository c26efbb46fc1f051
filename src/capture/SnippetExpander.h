#pragma once

#include "capture/ClipboardMonitor.h"
#include "model/ClipboardPayload.h"
#include "model/Snippet.h"
#include "platform/KeyStream.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class AccessibilityTrust;
class FrontApplication;
class KeyPoster;

// Expands text shortcuts typed in other applications: keeps the last characters typed, and when they end
// with an abbreviation erases it, pastes the shortcut's items through the pasteboard and afterwards puts
// the user's earlier contents back. Typed characters stay in memory only. GUI thread.
class SnippetExpander : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxBuffer = 64; // user-perceived characters
    static constexpr Scheduler::Duration pasteInterval { 180 };
    static constexpr Scheduler::Duration restoreDelay { 600 };
    // Whether another client holds the keyboard is asked again after a reset of the buffer and after a
    // pause in typing this long (a password prompt or a screen lock comes after a pause), not on every key:
    // the X11 test briefly grabs the keyboard itself, which must not happen in the middle of fast typing.
    static constexpr Scheduler::Duration grabCheckPause { 1000 };

    SnippetExpander(ClipboardMonitor& monitor, KeyStream& keys, KeyPoster& poster, AccessibilityTrust& trust,
        FrontApplication& front, Scheduler& scheduler, QObject* parent = nullptr);
    ~SnippetExpander() override;

    // Text shortcuts by abbreviation; each list in the order its items are pasted. Takes effect at the next key.
    const QMap<QString, QList<Snippet>>& snippets() const { return m_snippets; }
    void setSnippets(QMap<QString, QList<Snippet>> snippets) { m_snippets = std::move(snippets); }

    // Starts watching keys; does nothing when running or without trust.
    void start();
    // Stops watching keys and empties the buffer; a pending restore or a running expansion still finishes.
    void stop();
    bool isRunning() const { return m_isRunning; }
    bool isExpanding() const { return m_expanding; }
    // How many characters are held, never which.
    qsizetype bufferLength() const;

    // Shortcuts by abbreviation, each group in the given order.
    static QMap<QString, QList<Snippet>> group(const QList<Snippet>& snippets);
    // The separator pasted between two items of one shortcut: a single line feed.
    static const ClipboardPayload& newline();
    // The payloads one expansion pastes: the items in order, with a line feed between two of them unless
    // the earlier one's text already ends with a line break.
    static QList<ClipboardPayload> pasteList(const QList<Snippet>& snippets);

Q_SIGNALS:
    // A successful expansion pasted these snippets.
    void expanded(const QList<velmo::Snippet>& snippets);

private:
    void handle(const KeyEvent& event);
    void frontChanged();
    void clearBuffer();
    bool frontIsExcluded() const;
    bool keyboardHeldElsewhere();
    void expand(const QString& abbreviation, const QList<Snippet>& snippets);
    void paste(QList<ClipboardPayload> remaining, std::function<void(bool)> completion);
    void finish(bool success, const QList<Snippet>& snippets, const std::optional<ClipboardMonitor::SavedItems>& saved);

    ClipboardMonitor& m_monitor;
    KeyStream& m_keys;
    KeyPoster& m_poster;
    AccessibilityTrust& m_trust;
    FrontApplication& m_front;
    Scheduler& m_scheduler;

    QMap<QString, QList<Snippet>> m_snippets;
    QString m_buffer;
    QList<QMetaObject::Connection> m_connections;
    bool m_frontExcluded = false;
    bool m_keyboardHeld = false;
    Scheduler::Duration m_lastKey { 0 };
    Scheduler::TaskId m_restoreWork = 0;
    Scheduler::TaskId m_pasteWork = 0;
    std::optional<ClipboardMonitor::SavedItems> m_pendingRestore;
    bool m_expanding = false;
    bool m_isRunning = false;
};

} // namespace velmo
