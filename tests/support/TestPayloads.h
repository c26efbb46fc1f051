#pragma once

#include "model/Clip.h"
#include "model/ClipboardPayload.h"

#include <QStringList>

namespace velmo::test {

// One representation of a payload, its type given as a plain string.
inline Representation rep(const char* type, const QByteArray& data) { return { QString::fromLatin1(type), data }; }

// A payload of one item holding UTF-8 plain text.
inline ClipboardPayload textPayload(const QString& s)
{
    return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), s.toUtf8() } } });
}

// Bare clips that carry only the given ids, for list and selection bookkeeping.
inline QList<Clip> clipsWithIds(const QStringList& ids)
{
    QList<Clip> clips;
    for (const QString& id : ids) {
        Clip clip;
        clip.id = id;
        clips.append(clip);
    }
    return clips;
}

} // namespace velmo::test
