/*
 * Finds a function in a shared library by trying a list of candidate paths in order.
 * defaultPaths() builds that list, and resolve() loads the files and answers a plain function
 * pointer, which callers cast to the type they expect.
 */
#include "shell/MediaModule.h"

#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace velmo::MediaModule {

namespace {
    Q_LOGGING_CATEGORY(lcMedia, "app.velmo.shell.media")
}

QStringList defaultPaths(const QString& programFolder, const char* moduleFile)
{
    // The folder beside the program comes first, so a module there wins over the one under
    // VELMO_MODULE_DIR.
    return { programFolder + QLatin1Char('/') + QLatin1String(moduleFile),
        programFolder + QStringLiteral("/" VELMO_MODULE_DIR "/") + QLatin1String(moduleFile) };
}

QFunctionPointer resolve(const QStringList& paths, const char* symbol)
{
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        // The module stays loaded for the life of the process: what it made and its libraries live on.
        QLibrary library(path);
        // The hint must be set before resolve(), which loads the file.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (const QFunctionPointer function = library.resolve(symbol))
            return function;
        // A file that does not load or lacks the symbol is not the end: the next path is tried.
        qCWarning(lcMedia) << "the module" << path << "cannot be used:" << library.errorString();
    }
    qCInfo(lcMedia) << "no module with" << symbol;
    return nullptr;
}

} // namespace velmo::MediaModule
