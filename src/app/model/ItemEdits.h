#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/KeptItems.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace velmo {

class CopyPaste;
class HistoryList;
class ItemReminders;
class MessageLine;
class ModelBasis;
class StoreMaintenance;
class TextShortcuts;

// The edits of stored items and pinboards: saving, deleting, clearing, text replacement, pinboards and pins.
// Each reloads the list when it is done and reports a failure. Lives on the GUI thread; store calls continue
// there with this object as context.
class ItemEdits : public QObject {
    Q_OBJECT
public:
    // The singular and plural word for what a clear deletes.
    struct Noun {
        QString one;
        QString many;
    };
    struct ClearableCount {
        int deletable = 0;
        KeptItems kept;
    };

    // The parts an edit reaches besides the store: what it reloads, reports to, and drops caches and
    // reminders of.
    struct Parts {
        HistoryList& history;
        StoreMaintenance& maintenance;
        MessageLine& line;
        TextShortcuts& shortcuts;
        ItemReminders& reminders;
        CopyPaste& payloads;
    };

    ItemEdits(ModelBasis& basis, Parts parts, QObject* parent = nullptr);

    void toggleSaved(const Clip& item);
    void setSaved(const QList<Clip>& items, bool saved);
    // Deletes the items with everything that hangs on them, and withdraws their reminders.
    void remove(const QList<Clip>& items);
    void eraseHistory();
    void clear(std::optional<ClipKind> kind, bool codeOnly, const Noun& noun, bool includeKept);
    // For a confirmation: never fails (a failure counts as zero).
    QFuture<ClearableCount> clearableCount(std::optional<ClipKind> kind, bool codeOnly);
    static QString keptDescription(const KeptItems& kept);
    // Answers whether the new text was stored.
    QFuture<bool> replaceText(const Clip& item, const QString& text);

    // Answers with the new pinboard once it exists with `pinning` pinned to it; a failure is reported, and the
    // future ends cancelled.
    QFuture<Board> createBoard(const QString& name, int color, const QList<Clip>& pinning);
    void updateBoard(const Board& board, const QString& name, int color);
    void deleteBoard(const Board& board);
    void pin(const QStringList& ids, const Board& board);
    void unpin(const QList<Clip>& items, const Board& board);
    void unpinAll(const Board& board);

private:
    ModelBasis& m_basis;
    Parts m_parts;
};

} // namespace velmo
