#pragma once

#include "capture/TextShortcutOwner.h"
#include "model/Snippet.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <memory>

namespace velmo {

class AccessibilityTrust;
class ClipboardMonitor;
class FrontApplication;
class HistoryList;
class KeyPoster;
class KeyStream;
class MessageLine;
class ModelBasis;
class Preferences;
class SettingsStore;
class StoreMaintenance;

// The text shortcuts of the application model: the stored shortcuts, the one expander that types their
// items, its start and stop as the setting and trust allow, and the shortcut edits. Lives on the GUI thread;
// store calls continue there with this object as context.
class TextShortcuts : public QObject, public TextShortcutOwner {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration trustRecheck { 1500 };

    // What the expander is built on and the shortcuts' settings; every service outlives this object.
    struct Services {
        Preferences& prefs;
        SettingsStore& defaults;
        Scheduler& scheduler;
        AccessibilityTrust& trust;
        KeyStream& keys;
        KeyPoster& poster;
        FrontApplication& front;
    };

    TextShortcuts(ModelBasis& basis, Services services, ClipboardMonitor& monitor, HistoryList& history,
        StoreMaintenance& maintenance, MessageLine& line, QObject* parent = nullptr);
    ~TextShortcuts() override;

    const QList<Snippet>& snippets() const { return m_snippets; }
    SnippetExpander& expander() override;
    void updateExpander() override;
    void reloadSnippets() override;
    // Switches text shortcuts on, asks for trust when it is missing, updates the expander.
    void enableTextShortcuts();
    int shortcutUsers(const QString& abbreviation, const QSet<QString>& excluding) override;
    QFuture<std::optional<QString>> setShortcut(const QString& abbreviation, const QList<Clip>& items) override;
    void removeAllShortcuts();
    // Removes the shortcuts of these items one after another, then reloads the list and the shortcuts. A store
    // failure stops the removals and is reported; the shortcuts are still reloaded, so none removed lingers.
    void removeShortcuts(const QStringList& clipIDs);
    bool hasTrustTimer() const { return m_trustTimer != 0; }
    // Stops the trust retry timer for good.
    void shutdown();

Q_SIGNALS:
    void snippetsChanged();
    void changed();

private:
    ModelBasis& m_basis;
    Services m_services;
    ClipboardMonitor& m_monitor;
    HistoryList& m_history;
    StoreMaintenance& m_maintenance;
    MessageLine& m_line;

    QList<Snippet> m_snippets;
    Scheduler::TaskId m_trustTimer = 0;
    std::unique_ptr<SnippetExpander> m_expander;
};

} // namespace velmo
