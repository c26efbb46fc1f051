/*
 * Types stored items for their abbreviations by keeping one SnippetExpander in step with the
 * stored shortcuts, the setting and the accessibility trust. Edits go to the history store and
 * continue on its reply; those that succeed lead to reloadSnippets, which refills m_snippets,
 * hands the groups to the expander and has updateExpander start or stop it. While trust is
 * missing, m_trustTimer holds the one pending recheck, and 0 means none. m_snippets has to be
 * filled before updateExpander runs, because an empty list keeps the expander stopped.
 */
#include "app/model/TextShortcuts.h"

#include "app/model/ClosedStore.h"
#include "app/model/HistoryList.h"
#include "app/model/MessageLine.h"
#include "app/model/ModelBasis.h"
#include "app/model/StoreMaintenance.h"
#include "app/prefs/Preferences.h"
#include "capture/SnippetExpander.h"
#include "model/Clip.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"
#include "store/HistoryStore.h"

#include <QPointer>
#include <algorithm>

namespace velmo {

namespace {
    // "1 <one>" or "<n> <many>": the singular for exactly one, the plural for every other count.
    QString textShortcutsCounted(int n, const QString& one, const QString& many)
    {
        return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
    }
} // namespace

TextShortcuts::TextShortcuts(ModelBasis& basis, Services services, ClipboardMonitor& monitor, HistoryList& history,
    StoreMaintenance& maintenance, MessageLine& line, QObject* parent)
    : QObject(parent)
    , m_basis(basis)
    , m_services(services)
    , m_monitor(monitor)
    , m_history(history)
    , m_maintenance(maintenance)
    , m_line(line)
{
}

TextShortcuts::~TextShortcuts()
{
    // The pending recheck captures this object, so it is cancelled before anything it uses goes
    // away.
    m_services.scheduler.cancel(m_trustTimer);
    m_expander.reset();
}

void TextShortcuts::shutdown()
{
    m_services.scheduler.cancel(m_trustTimer);
    m_trustTimer = 0;
}

SnippetExpander& TextShortcuts::expander()
{
    // Built on first use; updateExpander tests m_expander itself before stopping an unwanted one,
    // so that none is built just to be stopped.
    if (!m_expander)
        m_expander = std::make_unique<SnippetExpander>(
            m_monitor, m_services.keys, m_services.poster, m_services.trust, m_services.front, m_services.scheduler);
    return *m_expander;
}

void TextShortcuts::updateExpander()
{
    if (m_services.prefs.capture().snippets() && !m_basis.demo() && !m_snippets.isEmpty() && !m_basis.isShutDown()) {
        if (!m_services.trust.isTrusted()) {
            expander().stop();
            // Trust that cannot change while the program runs is not waited for.
            if (m_trustTimer == 0 && !m_services.trust.fixedWhileRunning()) {
                // The scheduled task owns the closure, and the closure knows itself only weakly: a
                // strong pointer to itself would be a cycle that is never freed.
                std::shared_ptr<std::function<void()>> tick = std::make_shared<std::function<void()>>();
                *tick = [this, weakTick = std::weak_ptr<std::function<void()>>(tick)] {
                    // The running task is no longer pending, and a stale id would keep
                    // updateExpander from starting a new wait.
                    m_trustTimer = 0;
                    if (m_services.trust.isTrusted()) {
                        updateExpander();
                        return;
                    }
                    if (auto again = weakTick.lock())
                        m_trustTimer = m_services.scheduler.after(trustRecheck, this, [again] { (*again)(); });
                };
                m_trustTimer = m_services.scheduler.after(trustRecheck, this, [tick] { (*tick)(); });
            }
            return;
        }
        expander().start();
    } else if (m_expander) {
        m_expander->stop();
    }
    // Reached once the expander runs or is not wanted; the return above skips this, so that the
    // wait for trust goes on.
    m_services.scheduler.cancel(m_trustTimer);
    m_trustTimer = 0;
}

void TextShortcuts::reloadSnippets()
{
    if (!m_basis.store())
        return;
    whenReady(m_basis.store()->snippets(), this, [this](const StoreResult<QList<Snippet>>& result) {
        // A failed read counts as an empty list, which also empties the expander.
        const QList<Snippet> list = result ? *result : QList<Snippet>();
        if (list != m_snippets) {
            m_snippets = list;
            Q_EMIT snippetsChanged();
        }
        expander().setSnippets(SnippetExpander::group(list));
        // Without a stored choice, the first shortcuts found switch the feature on; a stored "off"
        // is respected, because the key then exists.
        if (!list.isEmpty() && !m_services.defaults.contains(Preferences::snippetsKey()) && !m_basis.demo())
            enableTextShortcuts();
        else
            updateExpander();
    });
}

void TextShortcuts::enableTextShortcuts()
{
    if (!m_services.prefs.capture().snippets())
        m_services.prefs.capture().setSnippets(true);
    if (!m_services.trust.isTrusted()) {
        m_services.trust.requestTrust();
        m_line.setMessage(PlatformTexts::textShortcutsKeyAccess());
        Q_EMIT changed();
    }
    updateExpander();
}

int TextShortcuts::shortcutUsers(const QString& abbreviation, const QSet<QString>& excluding)
{
    // Counts in the list last loaded, not in the store, and compares case-sensitively: with "sig"
    // on items A and B and A excluded, the result is 1.
    return int(std::count_if(m_snippets.cbegin(), m_snippets.cend(), [&](const Snippet& snippet) {
        return snippet.abbreviation == abbreviation && !excluding.contains(snippet.clipID);
    }));
}

QFuture<std::optional<QString>> TextShortcuts::setShortcut(const QString& abbreviation, const QList<Clip>& items)
{
    HistoryStore* store = m_basis.store();
    auto reply
        = store ? store->setShortcut(abbreviation, idsOf(ModelBasis::inCopyOrder(items))) : ClosedStore::reply<void>();
    return continueOn(std::move(reply), this, [this](const StoreResult<void>& result) -> std::optional<QString> {
        if (!result)
            return result.error().errorDescription();
        m_history.refresh(false, false);
        reloadSnippets();
        // The reload may still be running here, so updateExpander can see the old list; the
        // reload's own continuation updates the expander again with the new one.
        enableTextShortcuts();
        return std::nullopt;
    });
}

void TextShortcuts::removeAllShortcuts()
{
    auto reply = m_basis.store() ? m_basis.store()->removeAllShortcuts() : ClosedStore::reply<int>();
    whenReady(std::move(reply), this, [this](const StoreResult<int>& result) {
        if (!result) {
            m_maintenance.report(result.error());
            return;
        }
        m_line.setMessage(QStringLiteral("Removed ")
            + textShortcutsCounted(*result, QStringLiteral("text shortcut"), QStringLiteral("text shortcuts")));
        m_history.refresh(false, false);
        reloadSnippets();
    });
}

void TextShortcuts::removeShortcuts(const QStringList& clipIDs)
{
    if (clipIDs.isEmpty()) {
        m_history.refresh(false, false);
        reloadSnippets();
        return;
    }
    // Each reply starts the next removal: for A and B, A goes, then B, then the empty list ends
    // the chain with the refresh.
    QStringList rest = clipIDs;
    const QString id = rest.takeFirst();
    auto reply = m_basis.store() ? m_basis.store()->removeShortcut(id) : ClosedStore::reply<void>();
    whenReady(std::move(reply), this, [this, rest](const StoreResult<void>& result) {
        if (!result) {
            m_maintenance.report(result.error());
            // The removals before the failure took: the expander must stop typing them.
            reloadSnippets();
            return;
        }
        removeShortcuts(rest);
    });
}

} // namespace velmo
