#pragma once

#include <QStringList>
#include <QtGlobal>

namespace velmo {

// The modules loaded on first use, found beside the program (the build tree) or in the installed library
// folder: the sound player, the video frame reader and the video player (libvelmo_media.so), the PDF renderer
// (libvelmo_pdf.so), the local language model (libvelmo_ai.so).
namespace MediaModule {
    inline constexpr char fileName[] = "libvelmo_media.so";
    inline constexpr char pdfFileName[] = "libvelmo_pdf.so";
    inline constexpr char aiFileName[] = "libvelmo_ai.so";
    QStringList defaultPaths(const QString& programFolder, const char* moduleFile = fileName);
    // The named function of the first module found among `paths`; null when there is none.
    QFunctionPointer resolve(const QStringList& paths, const char* symbol);
} // namespace MediaModule

} // namespace velmo
