/*
 * Saves history cards as files, one step at a time. save() starts a run, loadNext() fetches the
 * payloads one after another and collects what can be exported, and choose() asks for a file name
 * when there is one export or for a folder when there are several. write() then does the disk
 * work, directly or through writeAll(), and finish() ends the run and signals the outcome. The
 * loads and choosers answer later through callbacks, so m_running stays set across them to keep a
 * second save from starting.
 */
#include "shelf/drag/SaveToDisk.h"

#include "images/ImageDecoding.h"
#include "platform/FolderChooser.h"
#include "platform/FutureReply.h"
#include "platform/RegularFile.h"
#include "platform/SaveFileChooser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>

namespace velmo {

namespace {
    // 1 << 20 is 1,048,576 bytes: files are copied in pieces of this size, so a large one is not
    // held in memory whole.
    constexpr qint64 kChunk = 1 << 20;
    // Pictures converted for saving are decoded whole, within the picture caps read from their header.
    std::optional<QByteArray> tiffAsPng(const QByteArray& data)
    {
        const auto image = ImageDecoding::decode(data);
        if (!image)
            return std::nullopt;
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "png");
        if (!writer.write(*image))
            return std::nullopt;
        return png;
    }

    // Copies everything from `from` to `to`; the reason of a failure, none on success.
    std::optional<QString> copyAll(QFile& from, QFileDevice& to)
    {
        QByteArray buffer;
        while (!from.atEnd()) {
            buffer = from.read(kChunk);
            // An empty read alone is no failure; only the file's error state tells a broken read
            // from the end of the data.
            if (buffer.isEmpty() && from.error() != QFileDevice::NoError)
                return from.errorString();
            // A short write counts as a failure too, for example when the disk fills up partway
            // through a piece.
            if (to.write(buffer) != buffer.size())
                return to.errorString();
        }
        return std::nullopt;
    }

    // Canonical paths resolve links, so a link and its target compare equal. The path is empty for
    // a file that does not exist, hence the test: two missing files must not pass as the same one.
    bool sameFile(const QString& a, const QString& b)
    {
        const QString ca = QFileInfo(a).canonicalFilePath();
        return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
    }
} // namespace

SaveToDisk::SaveToDisk(Services services, SaveFileChooser& files, FolderChooser& folders, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_files(files)
    , m_folders(folders)
{
}

QString SaveToDisk::nothingToSave() { return QStringLiteral("Nothing to save: the image is no longer available."); }

QString SaveToDisk::folderMessage(qsizetype count)
{
    return QStringLiteral("Choose a folder for %1 files. Nothing there is replaced.").arg(count);
}

QString SaveToDisk::singleFailure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Couldn\u2019t save \u201c%1\u201d: %2").arg(fileName, reason);
}

QString SaveToDisk::partialFailure(qsizetype written, qsizetype total, int failed)
{
    return QStringLiteral("Saved %1 of %2; %3 couldn\u2019t be written.").arg(written).arg(total).arg(failed);
}

// None when the payload has nothing that can be written; loadNext() then leaves the card out.
std::optional<SaveToDisk::Export> SaveToDisk::exportOf(const ClipboardPayload& payload, const QDateTime& created)
{
    const auto source = ClipExport::source(payload);
    if (!source)
        return std::nullopt;
    return Export { *source, ClipExport::baseName(payload, created), ClipExport::fileExtension(*source) };
}

// "Photo" with "png" becomes "Photo.png"; without an extension no trailing dot is added.
QString SaveToDisk::suggestedName(const Export& item)
{
    return item.extension.isEmpty() ? item.baseName : item.baseName + u'.' + item.extension;
}

// Returns the reason of a failure, so an empty optional means success. `replacing` chooses between
// overwriting the path and insisting on a new file. A source file is streamed through `input`,
// while stored data is written from `bytes`, converted first where PNG is needed.
std::optional<QString> SaveToDisk::write(const ClipExport::Source& source, const QString& path, bool replacing)
{
    std::optional<QFile> input;
    QByteArray bytes;
    if (const auto* file = std::get_if<ClipExport::FileSource>(&source)) {
        const QString from = file->url.toLocalFile();
        // Saving the original onto itself: it is already there, and replacing it would first empty it.
        if (replacing && sameFile(from, path))
            return std::nullopt;
        // Opening the history's own files here and closing them again would drop the locks the store holds.
        if (const auto status = RegularFile::status(from, RegularFile::Links::follow); status && status->held)
            return QStringLiteral("Velmo\u2019s history file cannot be copied while Velmo uses it.");
        input.emplace(from);
        if (!input->open(QIODevice::ReadOnly))
            return input->errorString();
    } else {
        const auto& data = std::get<ClipExport::DataSource>(source);
        bytes = data.data;
        if (ClipExport::needsPNG(data.type)) {
            const auto png = tiffAsPng(data.data);
            if (!png)
                return QStringLiteral("The picture could not be converted to PNG.");
            bytes = *png;
        }
    }

    if (replacing) {
        // Written beside the target and renamed over it at the end: a failure leaves the old file as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        if (input) {
            if (auto error = copyAll(*input, out)) {
                out.cancelWriting();
                return error;
            }
        } else if (out.write(bytes) != bytes.size()) {
            // The reason is read before cancelWriting(), so that cancelling cannot change it.
            const QString error = out.errorString();
            out.cancelWriting();
            return error;
        }
        // Only commit() puts the new content at the path, so its result decides whether the save
        // succeeded.
        if (!out.commit())
            return out.errorString();
        return std::nullopt;
    }

    // A new file only: the open fails when anything, even a link, exists at the path by now.
    QFile out(path);
    // Returns without remove(): when the open fails, whatever is at the path belongs to someone
    // else.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    std::optional<QString> error;
    if (input)
        error = copyAll(*input, out);
    else if (out.write(bytes) != bytes.size())
        error = out.errorString();
    // Writes are buffered, so a full disk may show only at the flush or the close; both are
    // checked before the file counts as saved.
    if (!error && !out.flush())
        error = out.errorString();
    out.close();
    if (!error && out.error() != QFileDevice::NoError)
        error = out.errorString();
    if (error)
        out.remove(); // ours alone: made by this open
    return error;
}

SaveToDisk::FolderResult SaveToDisk::writeAll(const QList<Export>& exports, const QString& folder)
{
    FolderResult result;
    QSet<QString> taken;
    // Names already in the folder count without regard to letter case too, as they would on a desktop
    // whose folders are shared with systems that ignore it.
    QSet<QString> present;
    for (const QString& name :
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        present.insert(name.toLower());
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    // `present` holds lower-case names: with "Photo.PNG" in the folder, "photo.png" counts as
    // taken.
    const auto exists = [&present](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink() || present.contains(info.fileName().toLower());
    };
    for (const Export& item : exports) {
        const QString path = ClipExport::uniquePath(folder, item.baseName, item.extension, taken, exists);
        // Recorded before the write, so the name is reserved even if that write fails. Lower case
        // matches the form used in `present`.
        taken.insert(QFileInfo(path).fileName().toLower());
        // A returned value is an error here. One failed item does not stop the others.
        if (write(item.source, path, false))
            ++result.failed;
        else
            result.written.append(path);
    }
    return result;
}

void SaveToDisk::save(const QList<Clip>& clips)
{
    // A call during a run is dropped, not queued. Each way a run ends must clear the flag, or
    // later saves would do nothing.
    if (m_running)
        return;
    m_running = true;
    Q_EMIT hideRequested();
    loadNext(clips, {});
}

// Takes one clip off the front per call and passes the rest on, so the exports keep the order of
// the clips. If the second of three cards is gone, the first and third are still saved.
void SaveToDisk::loadNext(QList<Clip> rest, QList<Export> exports)
{
    if (rest.isEmpty()) {
        if (exports.isEmpty()) {
            // This end bypasses finish(), so the message is reported without previousRequested.
            m_running = false;
            Q_EMIT reported(nothingToSave());
            return;
        }
        choose(exports);
        return;
    }
    const Clip clip = rest.takeFirst();
    // Without a loader each clip is skipped in turn, and the run ends with the message that
    // nothing can be saved.
    if (!m_services.loadPayload) {
        loadNext(rest, exports);
        return;
    }
    // A load that ends without an answer counts as an item that is gone.
    whenSettled(m_services.loadPayload(clip.id), this,
        [this, clip, rest, exports](const std::optional<ClipboardPayload>& payload) mutable {
            if (payload)
                if (auto item = exportOf(*payload, clip.created))
                    exports.append(*item);
            loadNext(rest, exports);
        });
}

void SaveToDisk::choose(const QList<Export>& exports)
{
    const QString start = m_services.startFolder ? m_services.startFolder() : QString();
    if (exports.size() == 1) {
        const Export item = exports.first();
        whenSettled(m_files.chooseFile(start, suggestedName(item), item.extension), this,
            [this, item](std::optional<QString> path) {
                // No path or an empty one means nothing was chosen: the run ends without a message
                // and without a saved file.
                if (!path || path->isEmpty()) {
                    finish({}, std::nullopt);
                    return;
                }
                // The path came from the file chooser for this one item, so an existing file there
                // is replaced; the folder route below writes new files only.
                if (const auto error = write(item.source, *path, true))
                    finish({}, singleFailure(QFileInfo(*path).fileName(), *error));
                else
                    finish({ *path }, std::nullopt);
            });
        return;
    }
    whenSettled(m_folders.chooseFolder(start, QStringLiteral("Save Here"), folderMessage(exports.size())), this,
        [this, exports](std::optional<QString> folder) {
            if (!folder || folder->isEmpty()) {
                finish({}, std::nullopt);
                return;
            }
            const FolderResult result = writeAll(exports, *folder);
            // If two of five exports fail, three paths are passed on and the message reads "Saved
            // 3 of 5; 2 couldn't be written."
            finish(result.written,
                result.failed > 0 ? std::optional(partialFailure(result.written.size(), exports.size(), result.failed))
                                  : std::nullopt);
        });
}

void SaveToDisk::finish(const QStringList& written, const std::optional<QString>& message)
{
    // Cleared before the signals, so a slot that runs directly can already start another save. A
    // partly failed run sends both filesSaved and the message.
    m_running = false;
    Q_EMIT previousRequested();
    if (!written.isEmpty())
        Q_EMIT filesSaved(written);
    if (message)
        Q_EMIT reported(*message);
}

} // namespace velmo
