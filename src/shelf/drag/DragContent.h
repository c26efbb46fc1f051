#pragma once

#include "capture/DragPreparation.h"
#include "model/Clip.h"
#include "model/ClipboardPayload.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace velmo {

// What a drag of history items out of the shelf carries: which cards go, the items built from their
// payloads (as stored for one plain card, else a text item and files written to a drag folder), and the
// one offer the X drag protocol can make of them. Pure functions but for the drag files; GUI thread.
namespace DragContent {
    constexpr int maxCards = 30;
    inline constexpr char stillLoading[] = "Some items were still loading. Drag again to include them.";

    // The cards a drag that starts on `card` carries: the whole selection in list order when the card is
    // part of a selection of several (selected ids not in the list are left out), else the card alone; at
    // most the first 30.
    QList<Clip> cardsFor(const Clip& card, const QList<Clip>& listed, const QSet<QString>& selected);

    struct Built {
        QList<ClipboardPayload::Item> items;
        // The texts that go beside pictures or files, offered after the drop; none otherwise.
        std::optional<QString> leftoverText;
        // The first item carries rich text.
        bool rich = false;
        // Fewer payloads than cards: some were still loading.
        bool incomplete = false;
    };
    // Builds the items for `cardCount` cards from the payloads at hand. A prepared set of files is used as
    // it is; without one, `newFolder` gives a fresh drag folder (none: the pictures are left out).
    Built build(const QList<ClipboardPayload>& payloads, int cardCount,
        const std::optional<QList<ClipboardPayload::Item>>& preparedFiles,
        const std::function<std::optional<QString>()>& newFolder);

    // The one drag offer: the first text item's texts (plain, HTML, RTF), every file of every item as one
    // URI list, the first picture's bytes under its MIME type, the ids. Other types travel under their
    // own MIME name when they have one.
    std::unique_ptr<QMimeData> mimeData(const QList<ClipboardPayload::Item>& items, const QStringList& ids);

    // Whether the leftover text of a drop is put on the clipboard for the target application: not for no
    // application, not for the file manager, not for the program itself, not for a rich-text editor when
    // the drag carried rich text.
    bool offersDroppedText(const std::optional<QString>& identifier, bool carriesRichText);

    // The ids a drop onto one of the program's own targets may act on: only from a drag of this process,
    // only ids of the stored form (a UUID) that `exists` knows, each once, in order.
    QStringList acceptedIds(
        const QByteArray& data, bool fromThisProcess, const std::function<bool(const QString&)>& exists);
    bool isItemId(const QString& id);
} // namespace DragContent

} // namespace velmo
