/*
 * Computes what a reload shows from its arguments alone, keeping no state between calls. The text
 * functions test their cases in order and the first match wins, so the order of the tests is part
 * of the behaviour. reconcile() is the one function that changes an argument: it drops ids the new
 * list lacks, then settles focus, selection and anchor in that order, each step relying on the one
 * before.
 */
#include "shelf/ShelfReload.h"

#include "model/ClipKind.h"
#include "platform/PlatformTexts.h"
#include "theme/ClockText.h"

#include <QSet>
#include <QStringList>

namespace velmo::ShelfReload {

namespace {
    QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

    // Seconds since 1970 as a decimal number that always has a fraction part ("0.0", "1765900000.5").
    QString seconds(const std::optional<QDateTime>& date)
    {
        // A missing or invalid date gives the same text as the epoch itself.
        if (!date || !date->isValid())
            return QStringLiteral("0.0");
        const qint64 ms = date->toMSecsSinceEpoch();
        QString text = QString::number(double(ms) / 1000.0, 'f', 3);
        // Trailing zeros go, but one digit stays after the point: "1765900000.500" becomes
        // "1765900000.5", and "1765900000.000" stops at "1765900000.0".
        while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
            text.chop(1);
        return text;
    }
} // namespace

QString scopeKey(const ClipQuery& query)
{
    // Missing ids become empty fields, so the key has eight parts whatever the query holds. The
    // query's offset is not among them: changing it alone leaves the scope the same.
    const QStringList parts { query.kind ? ClipKinds::rawValue(*query.kind) : QStringLiteral("all"),
        flag(query.codeOnly), flag(query.snippetsOnly), flag(query.savedOnly), query.text,
        query.boardID.value_or(QString()), query.sourceID.value_or(QString()), seconds(query.since) };
    return parts.join(QLatin1Char('|'));
}

EmptyTexts emptyTexts(
    const ClipQuery& query, const QList<Board>& boards, bool capturing, bool filterActive, const QString& saveKey)
{
    // Tested first, so a search inside an empty board says "No matches" and not that the board is
    // empty.
    if (!query.text.isEmpty() || filterActive)
        return { QStringLiteral("No matches"), QStringLiteral("Try another word, or change the filters.") };
    // A board id that is not in the list falls through to the texts below.
    if (query.boardID) {
        for (const Board& board : boards)
            if (board.id == *query.boardID)
                return { board.name + QStringLiteral(" is empty"),
                    QStringLiteral("Drag cards onto its tab, or choose it under Pin to in a card’s menu.") };
    }
    if (query.snippetsOnly)
        return { QStringLiteral("No text shortcuts yet"),
            QStringLiteral("Open a card’s menu and choose Add Text Shortcut. Select several cards to give them one.") };
    if (query.savedOnly)
        return { QStringLiteral("Nothing saved yet"),
            QStringLiteral("Press ") + saveKey + QStringLiteral(" on a card to keep it here.") };
    if (!query.kind) {
        if (capturing)
            return { QStringLiteral("Nothing copied yet"),
                QStringLiteral("Copy text, links, images or files and they’ll appear here.") };
        return { QStringLiteral("Clipboard history is off"), PlatformTexts::historyOffDetail() };
    }
    return { QStringLiteral("Nothing here yet"), QStringLiteral("Items of this type will appear as you copy them.") };
}

bool showsEnableButton(const ClipQuery& query, bool listEmpty, bool capturing, bool demo)
{
    return listEmpty && !capturing && !demo && query.text.isEmpty() && !query.savedOnly && !query.snippetsOnly
        && !query.boardID;
}

int freshCount(const QList<Clip>& clips, const QDateTime& cutoff, bool demo)
{
    if (demo)
        return 0;
    int n = 0;
    for (const Clip& clip : clips) {
        // Relies on the newest items coming first. With a cutoff of 10:00 and items from 10:05,
        // 10:02, 9:50 and 10:01 the result is 2, as counting ends at 9:50. An item copied exactly
        // at the cutoff ends it too.
        if (!(clip.lastCopied > cutoff))
            break;
        ++n;
    }
    return n;
}

QString pausedUntilText(const QDateTime& until, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = until.toLocalTime();
    const QString time = ClockText::hoursAndMinutes(local.time(), locale);
    // Both moments are compared as local dates, so a pause that ends at 00:30 tomorrow shows its
    // date even if it is less than an hour away.
    if (local.date() == now.toLocalTime().date())
        return QStringLiteral("Paused until ") + time;
    return QStringLiteral("Paused until ") + ClockText::shortDate(local.date(), true, locale) + QStringLiteral(", ")
        + time;
}

QString statusText(const StatusInput& input)
{
    const QString separator = QStringLiteral(" · ");
    QString text;
    // A message replaces the count and state and also suppresses the filter part below; the demo
    // text keeps it. A full line reads "3 items · Recording in Velmo · 2 new · Filtered: Links".
    if (!input.message.isEmpty()) {
        text = input.message;
    } else if (input.demo) {
        text = QStringLiteral("Design preview · sample cards only");
    } else {
        const QString count = input.totalCount == 1 ? QStringLiteral("1 item")
                                                    : QString::number(input.totalCount) + QStringLiteral(" items");
        QString state;
        // A pause with an end time wins over the capturing flag.
        if (input.pausedUntil)
            state = pausedUntilText(*input.pausedUntil, input.now, input.locale);
        else
            state = input.capturing ? QStringLiteral("Recording in Velmo") : QStringLiteral("Paused");
        text = count + separator + state;
        if (input.freshCount > 0)
            text += separator + QString::number(input.freshCount) + QStringLiteral(" new");
    }
    if (input.filterDescription && input.message.isEmpty())
        text += separator + QStringLiteral("Filtered: ") + *input.filterDescription;
    return text;
}

MascotState restingState(bool demo, bool permissionsMissing, bool capturing)
{
    // The demo comes first, so missing permissions do not call for attention there.
    if (demo)
        return MascotState::idle;
    if (permissionsMissing)
        return MascotState::attention;
    return capturing ? MascotState::idle : MascotState::paused;
}

void reconcile(ShelfSelection& selection, const QList<Clip>& clips, std::optional<int> oldFocusIndex, bool sameScope)
{
    QSet<QString> ids;
    ids.reserve(clips.size());
    for (const Clip& clip : clips)
        ids.insert(clip.id);

    // Selected ids that are gone are dropped first, so the search for a new focus below can only
    // find cards in the new list.
    selection.selectedIds.intersect(ids);
    if (!selection.focusId.isEmpty() && !ids.contains(selection.focusId))
        selection.focusId.clear();
    if (selection.focusId.isEmpty()) {
        // Walks the list, not the set, because a QSet has no order: the focus goes to the first
        // selected card as shown.
        for (const Clip& clip : clips) {
            if (selection.selectedIds.contains(clip.id)) {
                selection.focusId = clip.id;
                break;
            }
        }
    }
    // Keeps the focus at its old place when its card is gone and no selected card is left. The
    // index is clamped: an old index of 4 in a list of 3 gives the card at 2. In another scope the
    // old index means nothing, and the first card is taken below.
    if (selection.focusId.isEmpty() && sameScope && oldFocusIndex && !clips.isEmpty())
        selection.focusId = clips.at(std::min(*oldFocusIndex, int(clips.size()) - 1)).id;
    if (selection.focusId.isEmpty() && !clips.isEmpty())
        selection.focusId = clips.first().id;
    // From here a list with cards has a focus and at least one selected card; an empty list leaves
    // both empty.
    if (selection.selectedIds.isEmpty() && !selection.focusId.isEmpty())
        selection.selectedIds.insert(selection.focusId);
    // Done after the focus is settled, so that a lost anchor takes the final focus.
    if (!selection.anchorId.isEmpty() && !ids.contains(selection.anchorId))
        selection.anchorId = selection.focusId;
    if (!selection.pendingCollapse.isEmpty() && !ids.contains(selection.pendingCollapse))
        selection.pendingCollapse.clear();
}

} // namespace velmo::ShelfReload
