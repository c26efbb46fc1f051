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
inline constexpr const char* mateCopiedFiles = "x-special/mate-copied-files";
inline constexpr const char* kdeUriList = "application/x-kde4-urilist";
inline constexpr const char* kdeCutSelection = "application/x-kde-cutselection";
inline constexpr const char* chromiumSourceUrl = "chromium/x-source-url";
inline constexpr const char* mozillaSourceUrl = "text/x-moz-url-priv"; // UTF-16
inline constexpr const char* mozillaUrl = "text/x-moz-url"; // UTF-16, the address then its title
inline constexpr const char* kdePasswordHint = "x-kde-passwordManagerHint";

bool isMetaTarget(const QByteArray& target);
// Targets whose bytes are good only for the session that asked: the desktop portal's file-transfer keys, which a
// file manager hands out afresh, for one use, on every request. They are never read into a copy (so they neither
// stay in the history nor make two copies of the same files differ) and never offered again.
const QList<QByteArray>& sessionBoundTargets();
// The type a target stands for (empty for meta targets and for the lists of files, which become items).
QString typeForTarget(const QByteArray& target);
// The targets to try for a type, best first.
QList<QByteArray> targetsForType(const QString& type);
// Bytes of a target turned into the bytes of its type (STRING is Latin-1; the program keeps UTF-8).
QByteArray toTypeData(const QByteArray& target, const QByteArray& data);
QByteArray fromTypeData(const QByteArray& target, const QByteArray& data);
// The URIs of a text/uri-list, comments and blank lines left out; line ends of either kind and the NUL some
// file managers end the list with are no part of a URI.
QList<QByteArray> parseUriList(const QByteArray& data);

// The targets that carry a list of files, in the order they are read: the standard URI list, then the file
// managers' own lists, read when the URI list is absent or empty.
QList<QByteArray> fileListTargets();
// The URIs of one of those lists. The file managers' own lists begin with the operation ("copy" or "cut"),
// which is no file.
QList<QByteArray> parseFileList(const QByteArray& target, const QByteArray& data);

} // namespace velmo::X11Targets
