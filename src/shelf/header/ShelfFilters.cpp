/*
 * Turns the search filters into menu rows and writes the chosen one back to the history's query.
 * show() asks the history for its source applications; present() runs when they arrive and either
 * closes an open menu or builds rows from the query and clock of that moment. A row hands back a
 * whole ClipQuery, from which only the two filters are copied into the query in force at the
 * click. The static functions get the query, time and sources as arguments, so they need no
 * HistoryList.
 */
#include "shelf/header/ShelfFilters.h"

#include "app/model/HistoryList.h"
#include "app/services/ApplicationIcon.h"
#include "platform/FutureReply.h"
#include "theme/MenuPopover.h"

#include <QPointer>
#include <QWidget>
#include <cmath>

namespace velmo {

namespace {
    constexpr qint64 kDay = 86'400;

    // Converts to local time before taking the date: 23:30 UTC is already the next day two hours
    // further east.
    QDateTime startOfToday(const QDateTime& now) { return now.toLocalTime().date().startOfDay(); }

    bool sameApplication(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    bool sameSince(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
    {
        // Two absent times match, an absent and a present one do not.
        if (!a || !b)
            return !a && !b;
        return std::abs(a->msecsTo(*b)) < 1000;
    }

    QImage iconImage(const QIcon& icon)
    {
        // Rows draw the picture at 16 points; twice that keeps it sharp on dense screens.
        return icon.pixmap(QSize(32, 32)).toImage();
    }
} // namespace

// Today counts as one of the days, so 7 days go back only 6: on the 10th the range starts on the
// 4th. Counting from the start of the day gives the same times all day long, which lets groups()
// recognise the choice in force.
QList<ShelfFilters::DateChoice> ShelfFilters::dateChoices(const QDateTime& now)
{
    const QDateTime today = startOfToday(now);
    return {
        { QStringLiteral("Any Time"), std::nullopt, QStringLiteral("calendar") },
        { QStringLiteral("Today"), today, QStringLiteral("clock") },
        { QStringLiteral("Last 7 Days"), today.addSecs(-6 * kDay), QStringLiteral("clock") },
        { QStringLiteral("Last 30 Days"), today.addSecs(-29 * kDay), QStringLiteral("clock") },
    };
}

QList<QList<MenuEntry>> ShelfFilters::groups(const ClipQuery& query, const QList<ClipSource>& sources,
    const QDateTime& now, const IconLookup& icon, const std::function<void(const ClipQuery&)>& choose)
{
    QList<MenuEntry> dates;
    MenuEntry dateHeading;
    dateHeading.title = QStringLiteral("Date");
    dateHeading.heading = true;
    dates.append(dateHeading);
    for (const DateChoice& choice : dateChoices(now)) {
        MenuEntry row;
        row.title = choice.title;
        row.symbol = choice.symbol;
        row.checked = sameSince(query.since, choice.since);
        // Captures copies, as the row runs after this call has returned and its reference
        // arguments may be gone.
        row.action = [query, choose, since = choice.since] {
            ClipQuery wanted = query;
            wanted.since = since;
            choose(wanted);
        };
        dates.append(row);
    }

    QList<MenuEntry> apps;
    MenuEntry appHeading;
    appHeading.title = QStringLiteral("App");
    appHeading.heading = true;
    apps.append(appHeading);
    MenuEntry all;
    all.title = QStringLiteral("All Apps");
    all.symbol = QStringLiteral("square.grid.2x2");
    all.checked = !query.sourceID;
    all.action = [query, choose] {
        ClipQuery wanted = query;
        wanted.sourceID.reset();
        choose(wanted);
    };
    apps.append(all);
    // Keeps the order the sources come in; mid() simply returns the whole list when it is shorter
    // than the limit.
    for (const ClipSource& source : sources.mid(0, kMaxApplications)) {
        MenuEntry row;
        row.title = source.name.isEmpty() ? source.id : source.name;
        // The row's shortcut text carries the source's count, not a key.
        row.shortcut = QString::number(source.count);
        // The lookup itself may be empty, and calling an empty std::function throws. A missing
        // icon, a null one or one that yields no picture all end at the symbol below.
        if (const std::optional<QIcon> image = icon ? icon(source.id) : std::nullopt; image && !image->isNull())
            row.image = iconImage(*image);
        if (row.image.isNull())
            row.symbol = QStringLiteral("app.dashed");
        row.checked = query.sourceID && sameApplication(*query.sourceID, source.id);
        row.action = [query, choose, id = source.id] {
            ClipQuery wanted = query;
            wanted.sourceID = id;
            choose(wanted);
        };
        apps.append(row);
    }
    return { dates, apps };
}

std::optional<QString> ShelfFilters::description(const ClipQuery& query, const QDateTime& now, const QString& appName)
{
    QStringList parts;
    if (query.sourceID)
        parts.append(appName);
    if (query.since) {
        // The stored time stays fixed while the days move on: chosen as Today, it gives 0 and
        // reads "Today", and a day later gives 1 and reads "Last 2 days". Rounding absorbs a day
        // of 23 or 25 hours.
        const double days = double(query.since->secsTo(startOfToday(now))) / kDay;
        const long n = std::lround(days);
        parts.append(n < 1 ? QStringLiteral("Today") : QStringLiteral("Last %1 days").arg(n + 1));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString ShelfFilters::applicationName(
    const QString& sourceID, const QList<ClipSource>& sources, const QList<Clip>& shown)
{
    // A match without a name does not end the search; the shown clips may still know one.
    for (const ClipSource& source : sources)
        if (sameApplication(source.id, sourceID) && !source.name.isEmpty())
            return source.name;
    for (const Clip& clip : shown)
        if (sameApplication(clip.sourceID, sourceID) && !clip.source.isEmpty())
            return clip.source;
    return QStringLiteral("One app");
}

ShelfFilters::ShelfFilters(
    HistoryList& history, const ApplicationIcon& icons, std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_icons(icons)
    , m_clock(std::move(clock))
    , m_menu(new MenuPopover(this))
{
    // Lets the rest of the class call m_clock without checking it.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

ShelfFilters::~ShelfFilters() = default;

void ShelfFilters::show(QWidget* anchor)
{
    // The anchor may be destroyed before the sources arrive; the pointer is null then and
    // present() opens nothing.
    QPointer<QWidget> weakAnchor(anchor);
    whenReady(m_history.loadSources(), this,
        [this, weakAnchor](const QList<ClipSource>& sources) { present(weakAnchor, sources); });
}

void ShelfFilters::present(QWidget* anchor, const QList<ClipSource>& sources)
{
    m_lastSources = sources;
    // Whether to open or close is settled here, not at the click. A menu already on its way out
    // counts as closed, so asking again reopens it.
    if (m_menu->panel().isOpen() && !m_menu->panel().isClosing()) {
        m_menu->close();
    } else if (anchor) {
        // The menu is ours: its rows never run once we are gone.
        const auto choose = [this](const ClipQuery& wanted) {
            // Starts from the query as it is now, so other changes made while the menu was open
            // survive. The offset returns to 0 because the old one counted through a differently
            // filtered list.
            ClipQuery query = m_history.query();
            query.since = wanted.since;
            query.sourceID = wanted.sourceID;
            query.offset = 0;
            m_history.setQuery(query);
            m_history.refresh(false, false);
        };
        const auto icon = [this](const QString& id) { return m_icons.image(id); };
        m_menu->show(anchor, AnchoredPanel::Edge::Above, std::nullopt, std::nullopt,
            groups(m_history.query(), sources, m_clock(), icon, choose), kMenuWidth);
    }
    // Sent on each path, even when the anchor is gone and nothing opened.
    Q_EMIT presented();
}

std::optional<QString> ShelfFilters::description(const QList<Clip>& shown) const
{
    const ClipQuery& query = m_history.query();
    // Uses the history's own list, since m_lastSources stays empty until present() has run. The
    // empty name is not read when no application is filtered.
    const QString name = query.sourceID ? applicationName(*query.sourceID, m_history.sources(), shown) : QString();
    return description(query, m_clock(), name);
}

} // namespace velmo
