#pragma once

#include "moodboard/MoodboardFormat.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace velmo {

// The file of a board dragged out of its sheet: named after the board and the day, kept in the private
// temporary folder, replacing an earlier export of the same name. Stateless; any thread.
namespace MoodboardExport {
    // "<title> Moodboard <yyyy-MM-dd>.<png|pdf>" ("Moodboard <date>.<ext>" without a title), every "/" as "-";
    // control and format characters of the title are dropped, a long title is cut, and a name that is still
    // not one safe file name falls back to the untitled form.
    QString fileName(const std::optional<QString>& title, MoodboardFormat format, const QDate& date);
    // Writes the bytes under `name` in `folder` (mode 0600, no link followed) and then moves them over any
    // entry of that name; the path, or none when the folder or the write fails.
    std::optional<QString> write(const QString& folder, const QString& name, const QByteArray& bytes);
    // write() into the program's private temporary folder.
    std::optional<QString> writeTemporary(const QString& name, const QByteArray& bytes);
} // namespace MoodboardExport

} // namespace velmo
