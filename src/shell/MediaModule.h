#pragma once

#include <QStringList>
#include <QtGlobal>

namespace velmo {

// The module that holds the sound player and the video frame reader (libvelmo_media.so), found beside the
// program (the build tree) or in the installed library folder, and loaded once, on first use.
namespace MediaModule {
    inline constexpr char fileName[] = "libvelmo_media.so";
    QStringList defaultPaths(const QString& programFolder);
    // The named function of the first module found among `paths`; null when there is none.
    QFunctionPointer resolve(const QStringList& paths, const char* symbol);
} // namespace MediaModule

} // namespace velmo
