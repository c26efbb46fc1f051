#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmo::X11Targets {

// How the program's type identifiers travel as X selection targets, both ways. Unknown targets keep their
// own name as the type; the selection's meta targets are never content.

inline constexpr const char* uriList = "text/uri-list";
inline constexpr const char* gnomeCopiedFiles = "x-special/gnome-copied-files";
inline constexpr const char* kdePasswordHint = "x-kde-passwordManagerHint";

bool isMetaTarget(const QByteArray& target);
// The type a target stands for (empty for meta targets and for text/uri-list, which becomes items).
QString typeForTarget(const QByteArray& target);
// The targets to try for a type, best first.
QList<QByteArray> targetsForType(const QString& type);
// Bytes of a target turned into the bytes of its type (STRING is Latin-1; the program keeps UTF-8).
QByteArray toTypeData(const QByteArray& target, const QByteArray& data);
QByteArray fromTypeData(const QByteArray& target, const QByteArray& data);
// The URIs of a text/uri-list, comments and blank lines left out.
QList<QByteArray> parseUriList(const QByteArray& data);

} // namespace velmo::X11Targets
