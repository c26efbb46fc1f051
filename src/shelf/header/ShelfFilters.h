#pragma once

#include "model/Clip.h"
#include "model/ClipQuery.h"
#include "model/ClipSource.h"
#include "theme/MenuEntry.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace velmo {

class HistoryList;
class ApplicationIcon;
class MenuPopover;

// The filters popover of the search box: a date group and an application group built fresh each time from the
// query and the store's list of source applications. A chosen row writes the query's `since` or `sourceID`,
// leaving the other filter alone, and refreshes the list. Also the short text that describes the filters in
// force for the status line. GUI thread.
class ShelfFilters final : public QObject {
    Q_OBJECT
public:
    struct DateChoice {
        QString title;
        std::optional<QDateTime> since;
        QString symbol;
    };
    // The application's icon, or none when no installed application has that identifier.
    using IconLookup = std::function<std::optional<QIcon>(const QString& applicationID)>;

    static constexpr int kMenuWidth = 250;
    static constexpr int kMaxApplications = 10;

    // Any time, today, the last 7 days and the last 30 days, counted from the start of today (local time).
    static QList<DateChoice> dateChoices(const QDateTime& now);
    // The two groups of rows; `choose` receives the query the row wants.
    static QList<QList<MenuEntry>> groups(const ClipQuery& query, const QList<ClipSource>& sources,
        const QDateTime& now, const IconLookup& icon, const std::function<void(const ClipQuery&)>& choose);
    // The filters in force as a short text ("Firefox · Last 7 days"); none without filters. `appName` names
    // the application of the query's `sourceID`.
    static std::optional<QString> description(const ClipQuery& query, const QDateTime& now, const QString& appName);
    // The name of a source application: the model's list of sources first, then the first shown item of that
    // application, else "One app".
    static QString applicationName(const QString& sourceID, const QList<ClipSource>& sources, const QList<Clip>& shown);

    ShelfFilters(HistoryList& history, const ApplicationIcon& icons, std::function<QDateTime()> clock,
        QObject* parent = nullptr);
    ~ShelfFilters() override;

    // Loads the source applications from the store, then opens the menu at the anchor, or closes it when it
    // is open. A store failure leaves only "All Apps".
    void show(QWidget* anchor);
    // The description of the model's query, naming the application from the shown items.
    std::optional<QString> description(const QList<Clip>& shown) const;
    MenuPopover& menu() const { return *m_menu; }
    // Sources of the last menu, for inspection.
    const QList<ClipSource>& lastSources() const { return m_lastSources; }
Q_SIGNALS:
    // The menu opened or closed, once the sources came back.
    void presented();

private:
    void present(QWidget* anchor, const QList<ClipSource>& sources);

    HistoryList& m_history;
    const ApplicationIcon& m_icons;
    std::function<QDateTime()> m_clock;
    MenuPopover* m_menu;
    QList<ClipSource> m_lastSources;
};

} // namespace velmo
