/*
 * Follows the model without drawing anything: show() notes the paste target and refreshes the
 * history with a cutoff taken from the last hide, and hide() stores the time for the next show.
 * The model's changed signal runs reload(), which copies the current clip ids into shownIDs. The
 * model and the front application are held by reference and must outlive the shelf's use of them.
 */
#pragma once

#include "app/model/AppModel.h"
#include "app/model/Shelf.h"
#include "platform/FutureReply.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>

namespace velmo::test {

// A shelf without a window: does to the model what the real shelf does when it opens, hides, reloads and
// reveals an item, and records the calls it was given.
class FakeShelf final : public Shelf {
public:
    FakeShelf(AppModel& model, FrontApplication& front)
        : m_model(model)
        , m_front(front)
    {
        QObject::connect(&model, &AppModel::changed, this, [this] { reload(false); });
    }

    void show(bool) override
    {
        rememberFrontmostApplication();
        m_visible = true;
        // The value is stored in seconds: 1.5 becomes 1500 ms, and with nothing stored the cutoff
        // is the epoch.
        const double seen = m_model.defaults().numberValue(QStringLiteral("lastSeenCopy")).value_or(0);
        m_model.history().setFreshCutoff(QDateTime::fromMSecsSinceEpoch(qint64(seen * 1000), Qt::UTC));
        m_model.history().refresh(false, true);
    }
    void hide(bool restoreFocus) override
    {
        // A repeated hide keeps the time and restoredFocus of the first one.
        if (!m_visible)
            return;
        m_visible = false;
        restoredFocus = restoreFocus;
        m_model.defaults().setValue(QStringLiteral("lastSeenCopy"), double(hideTime().toMSecsSinceEpoch()) / 1000.0);
    }
    void toggle(bool animated) override
    {
        if (m_visible)
            hide(false);
        else
            show(animated);
    }
    void reload(bool shortcutsChanged) override
    {
        ++reloads;
        lastReloadHadShortcutChange = shortcutsChanged;
        shownIDs.clear();
        for (const Clip& clip : m_model.history().clips())
            shownIDs.append(clip.id);
    }
    void applyCardSize() override { ++cardSizeChanges; }
    void reveal(const QString& id) override
    {
        m_visible = true;
        // Loading starts from the refresh callback, so it works on the refreshed history. An id
        // that is not found is still recorded, paired with false.
        whenReady(m_model.history().refresh(false, true), this, [this, id] {
            whenReady(m_model.history().loadUntil(id, 40), this, [this, id](bool found) {
                revealed.append({ id, found });
            });
        });
    }
    void rememberFrontmostApplication() override
    {
        const auto app = m_front.frontmost();
        // When this process itself is in front, the earlier paste target stays, so a paste is not
        // aimed at the program's own window.
        if (app && app->pid != QCoreApplication::applicationPid())
            m_model.paste().setPasteTarget(app);
    }
    bool isVisible() const override { return m_visible; }

    // The time written on hiding; the current time unless the test says otherwise.
    std::function<QDateTime()> hideTime = [] { return QDateTime::currentDateTimeUtc(); };

    int reloads = 0;
    bool lastReloadHadShortcutChange = false;
    QStringList shownIDs;
    int cardSizeChanges = 0;
    bool restoredFocus = false;
    QList<std::pair<QString, bool>> revealed;

private:
    AppModel& m_model;
    FrontApplication& m_front;
    bool m_visible = false;
};

} // namespace velmo::test
