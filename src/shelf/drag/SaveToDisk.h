#pragma once

#include "model/Clip.h"
#include "model/ClipExport.h"
#include "model/ClipboardPayload.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmo {

class FolderChooser;
class SaveFileChooser;

// Saves pictures and films of history items to files the user picks: one file through a save chooser,
// several into a chosen folder, where nothing is ever replaced (a clash gets " 2", " 3", ... without regard
// to letter case). A replaced file is only ever the one the user confirmed, and it is replaced whole or not
// at all. GUI thread.
class SaveToDisk final : public QObject {
    Q_OBJECT
public:
    struct Export {
        ClipExport::Source source;
        QString baseName;
        QString extension;
    };

    // The services the save uses; without a loader nothing is found to save.
    struct Services {
        // Loads one item's stored payload (none when it is gone).
        std::function<QFuture<std::optional<ClipboardPayload>>(const QString& id)> loadPayload;
        // The folder the choosers open in (the choosers' own choice when unset).
        std::function<QString()> startFolder;
    };

    SaveToDisk(Services services, SaveFileChooser& files, FolderChooser& folders, QObject* parent = nullptr);

    // Hides the shelf, loads the items one after the other and asks where their exports go.
    void save(const QList<Clip>& clips);
    bool isRunning() const { return m_running; }

    // What one payload exports as; none for texts, links, several files and other files.
    static std::optional<Export> exportOf(const ClipboardPayload& payload, const QDateTime& created);
    // The name the single-file chooser suggests.
    static QString suggestedName(const Export& item);
    // Writes one export. With `replacing`, an existing file is replaced whole (written beside it, then
    // renamed over it), and saving a file onto itself changes nothing; without it, the write fails when
    // anything exists at the path, also a file that appeared a moment ago. Pictures in TIFF are written as
    // PNG. Gives the reason of a failure, none on success.
    static std::optional<QString> write(const ClipExport::Source& source, const QString& path, bool replacing);
    struct FolderResult {
        QStringList written;
        int failed = 0;
    };
    // Writes every export into the folder under the first free names.
    static FolderResult writeAll(const QList<Export>& exports, const QString& folder);

    static QString nothingToSave();
    static QString folderMessage(qsizetype count);
    static QString singleFailure(const QString& fileName, const QString& reason);
    static QString partialFailure(qsizetype written, qsizetype total, int failed);

Q_SIGNALS:
    // The save began: the shelf is to hide.
    void hideRequested();
    // The save ended: the application that was in front before the shelf opened is to come back.
    void previousRequested();
    void filesSaved(const QStringList& paths);
    // A sentence for the shelf's status line.
    void reported(const QString& message);

private:
    void loadNext(QList<Clip> rest, QList<Export> exports);
    void choose(const QList<Export>& exports);
    void finish(const QStringList& written, const std::optional<QString>& message);

    Services m_services;
    SaveFileChooser& m_files;
    FolderChooser& m_folders;
    bool m_running = false;
};

} // namespace velmo
