/*
 * Compares clips field by field, text by canonical equivalence, and collects the ids of a list in
 * order.
 */
#include "model/Clip.h"

#include "model/TextScan.h"

namespace velmo {

bool Clip::operator==(const Clip& o) const
{
    using TextScan::canonicallyEqual;
    // An "é" stored as one code point equals "e" with a combining accent. A field added to Clip
    // must be added here too, or changes to it go unnoticed.
    return canonicallyEqual(id, o.id) && kind == o.kind && canonicallyEqual(title, o.title)
        && canonicallyEqual(preview, o.preview) && canonicallyEqual(source, o.source)
        && canonicallyEqual(sourceID, o.sourceID) && created == o.created && lastCopied == o.lastCopied
        && bytes == o.bytes && saved == o.saved && canonicallyEqual(detail, o.detail)
        && canonicallyEqual(boardIDs, o.boardIDs) && reminder == o.reminder && canonicallyEqual(linkTitle, o.linkTitle)
        && canonicallyEqual(abbreviation, o.abbreviation) && isCode == o.isCode;
}

QStringList idsOf(const QList<Clip>& clips)
{
    QStringList ids;
    ids.reserve(clips.size());
    for (const Clip& clip : clips)
        ids.append(clip.id);
    return ids;
}

} // namespace velmo
