// Saving pictures and films of history items to disk: the writes, the folder export and the whole flow.
#include "shelf/drag/SaveToDisk.h"
#include "support/FakeFileChoosers.h"
#include "support/PasteImages.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Encodes a picture of one colour. TIFF comes from a Qt image plugin; where that is not installed
// the save fails and the EXPECT says so here, before a test runs into missing data.
QByteArray tiffOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "TIFF"));
    return bytes;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Overwrites an existing file. A failed ASSERT ends only this helper, so the calling test goes on.
// The bytes are written out when the file closes on return.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The reader looks at the data as well as the name, so a TIFF saved under a .png name would not
// pass for a PNG.
QString formatOf(const QString& path)
{
    QImageReader reader(path);
    return QString::fromLatin1(reader.format());
}

ClipExport::Source data(const QByteArray& bytes, const char* type = "public.png")
{
    return ClipExport::DataSource { bytes, QString::fromLatin1(type) };
}

class Save : public ::testing::Test {
protected:
    QString at(const QString& name) const { return dir.filePath(name); }
    TempDir dir;
};

// write() answers nullopt for success and a reason for failure. The cases build on one another in
// a single folder, so a new file in one of them can also change the count of files checked later.
TEST_F(Save, WritesReplaceOnlyWhenAskedAndNeverHalfway)
{
    const QByteArray png = pastePng(6, 6);
    put(at("old.png"), "old contents");
    put(at("original.png"), png);

    // Replacing: the new bytes take the old file's place.
    EXPECT_EQ(SaveToDisk::write(data(png), at("old.png"), true), std::nullopt);
    EXPECT_EQ(contents(at("old.png")), png);

    // Not replacing: an existing file (one that appeared after the name was chosen) makes the write fail.
    put(at("taken.png"), "someone else's");
    EXPECT_TRUE(SaveToDisk::write(data(png), at("taken.png"), false).has_value());
    EXPECT_EQ(contents(at("taken.png")), QByteArray("someone else's"));

    // Nor through a link placed there.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(at("elsewhere.png")).constData(), QFile::encodeName(at("link.png")).constData()),
        0);
    // The link points at a file that does not exist. A check that follows links would find the
    // name free, so the write must treat the link itself as taken and not create elsewhere.png.
    EXPECT_TRUE(SaveToDisk::write(data(png), at("link.png"), false).has_value());
    EXPECT_FALSE(QFileInfo::exists(at("elsewhere.png")));

    // A file saved onto itself is already there: nothing is emptied, and that is a success.
    const ClipExport::Source original = ClipExport::FileSource { QUrl::fromLocalFile(at("original.png")) };
    EXPECT_EQ(SaveToDisk::write(original, at("original.png"), true), std::nullopt);
    EXPECT_EQ(contents(at("original.png")), png);
    // Copied elsewhere it is copied whole.
    EXPECT_EQ(SaveToDisk::write(original, at("copy.png"), false), std::nullopt);
    EXPECT_EQ(contents(at("copy.png")), png);

    // A conversion that fails while replacing leaves the old file exactly as it was.
    EXPECT_TRUE(SaveToDisk::write(data("II* not really a TIFF", "public.tiff"), at("old.png"), true).has_value());
    EXPECT_EQ(contents(at("old.png")), png);
    // The five are old.png, original.png, taken.png, copy.png and link.png. Hidden brings in
    // temporary files with a leading dot, and System the link, which Qt does not list as a plain
    // file while its target is missing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 5)
        << "no temporary file is left behind";

    // A folder that cannot be written: a reason, no file.
    QDir().mkpath(at("locked"));
    QFile::setPermissions(at("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::access(QFile::encodeName(at("locked")).constData(), W_OK) != 0) { // root writes anywhere
        EXPECT_TRUE(SaveToDisk::write(data(png), at("locked/x.png"), false).has_value());
    }
    QFile::setPermissions(at("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Save, TiffIsWrittenAsPng)
{
    const ClipboardPayload payload = picture(tiffOf(5, 4), QStringLiteral("public.tiff"));
    const auto item = SaveToDisk::exportOf(payload, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->extension, QStringLiteral("png"));
    EXPECT_EQ(SaveToDisk::suggestedName(*item), QStringLiteral("Image 2026-03-04 at 05.06.07.png"));
    EXPECT_EQ(SaveToDisk::write(item->source, at("shot.png"), false), std::nullopt);
    EXPECT_EQ(formatOf(at("shot.png")), QStringLiteral("png"));
    EXPECT_EQ(QImage(at("shot.png")).size(), QSize(5, 4));
}

TEST_F(Save, FolderExportNeverReplacesAndCountsFailures)
{
    const ClipExport::Source png = data(pastePng(3, 3));
    put(at("Shot.png"), "already here");
    // Shot.png exists, so the first becomes "Shot 2"; the second is compared without regard to
    // case and becomes "shot 3". Slash and colon turn into "-" and ".". The broken TIFF counts as
    // the one failure, and an empty extension adds no dot.
    const QList<SaveToDisk::Export> exports {
        { png, QStringLiteral("Shot"), QStringLiteral("png") },
        { png, QStringLiteral("shot"), QStringLiteral("png") }, // differs only in letter case
        { png, QStringLiteral("a/b: c"), QStringLiteral("png") },
        { data("broken", "public.tiff"), QStringLiteral("Broken"), QStringLiteral("png") },
        { png, QStringLiteral("Plain"), QString() },
    };
    const auto result = SaveToDisk::writeAll(exports, dir.path());
    QStringList names;
    for (const QString& path : result.written)
        names.append(QFileInfo(path).fileName());
    EXPECT_EQ(names, (QStringList { "Shot 2.png", "shot 3.png", "a-b. c.png", "Plain" }));
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(contents(at("Shot.png")), QByteArray("already here"));
    EXPECT_FALSE(QFileInfo::exists(at("Broken.png"))) << "a failed file leaves nothing";
    EXPECT_EQ(SaveToDisk::partialFailure(result.written.size(), exports.size(), result.failed),
        QStringLiteral("Saved 4 of 5; 1 couldn\u2019t be written."));
}

// Runs the whole save with payloads from a table and fake choosers. Signals are gathered in lists,
// so a test can compare what was requested, in which order, and what was reported.
class SaveFlow : public Save {
protected:
    SaveFlow()
    {
        payloads.insert(QStringLiteral("pic"), picture(pastePng(4, 4)));
        payloads.insert(QStringLiteral("pic2"), picture(pastePng(5, 5)));
        payloads.insert(QStringLiteral("text"), text("words"));
        SaveToDisk::Services services;
        services.loadPayload = [this](const QString& id) {
            loads.append(id);
            return QtFuture::makeReadyFuture(
                payloads.contains(id) ? std::optional(payloads.value(id)) : std::optional<ClipboardPayload>());
        };
        services.startFolder = [this] { return dir.path(); };
        // The same fake serves as chooser for a single file and for a folder, so both kinds of
        // request end up in one list and are told apart by their folder flag.
        saver = std::make_unique<SaveToDisk>(services, choosers, choosers);
        QObject::connect(
            saver.get(), &SaveToDisk::hideRequested, saver.get(), [this] { events.append(QStringLiteral("hide")); });
        QObject::connect(saver.get(), &SaveToDisk::previousRequested, saver.get(),
            [this] { events.append(QStringLiteral("restore")); });
        QObject::connect(
            saver.get(), &SaveToDisk::filesSaved, saver.get(), [this](const QStringList& paths) { saved = paths; });
        QObject::connect(saver.get(), &SaveToDisk::reported, saver.get(),
            [this](const QString& message) { messages.append(message); });
    }

    // Starts a save and waits until its items are loaded: the chooser is asked, or the save has ended.
    void save(const QList<Clip>& clips)
    {
        saver->save(clips);
        // Either end will do: a chooser is waiting for an answer, or there was nothing to ask for
        // and the save is over. A request left over from an earlier save would end the wait too
        // soon.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !choosers.requests.isEmpty() || !saver->isRunning(); }));
    }

    Clip clip(const QString& id)
    {
        Clip c;
        c.id = id;
        // The clips made here share one time, so their suggested names are the same; the folder
        // test relies on that clash.
        c.created = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return c;
    }

    QHash<QString, ClipboardPayload> payloads;
    FakeFileChoosers choosers;
    QStringList loads, events, saved, messages;
    // Declared last and so destroyed first, while the choosers and the lists its lambdas write to
    // still exist.
    std::unique_ptr<SaveToDisk> saver;
};

TEST_F(SaveFlow, OneItemGoesThroughTheSaveChooser)
{
    save({ clip("pic") });
    EXPECT_EQ(events, QStringList { "hide" });
    ASSERT_EQ(choosers.requests.size(), 1);
    const auto& request = choosers.requests.first();
    EXPECT_FALSE(request.folder);
    EXPECT_EQ(request.suggestedName, QStringLiteral("Image 2026-01-02 at 03.04.05.png"));
    EXPECT_EQ(request.extension, QStringLiteral("png"));
    EXPECT_EQ(request.startFolder, dir.path());
    put(at("chosen.png"), "confirmed replacement");
    choosers.answer(at("chosen.png"));
    EXPECT_EQ(contents(at("chosen.png")), pastePng(4, 4));
    EXPECT_EQ(saved, QStringList { at("chosen.png") });
    EXPECT_EQ(events, (QStringList { "hide", "restore" }));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SaveFlow, SeveralItemsGoIntoAFolderAndTextsAreSkipped)
{
    save({ clip("pic"), clip("text"), clip("pic2") });
    // The text item is loaded like the others and dropped only then, which is why the chooser
    // speaks of 2 files and not 3.
    EXPECT_EQ(loads, (QStringList { "pic", "text", "pic2" }));
    ASSERT_EQ(choosers.requests.size(), 1);
    EXPECT_TRUE(choosers.requests.first().folder);
    EXPECT_EQ(choosers.requests.first().prompt, QStringLiteral("Save Here"));
    EXPECT_EQ(
        choosers.requests.first().message, QStringLiteral("Choose a folder for 2 files. Nothing there is replaced."));
    choosers.answer(dir.path());
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(QFileInfo(saved[0]).fileName(), QStringLiteral("Image 2026-01-02 at 03.04.05.png"));
    EXPECT_EQ(QFileInfo(saved[1]).fileName(), QStringLiteral("Image 2026-01-02 at 03.04.05 2.png"));
    EXPECT_EQ(contents(saved[1]), pastePng(5, 5));
}

TEST_F(SaveFlow, CancelNothingToSaveAndAFailedWrite)
{
    save({ clip("pic") });
    // nullopt plays a cancelled chooser. The shelf had already asked to be hidden, so the restore
    // request still has to follow, but there is nothing to report.
    choosers.answer(std::nullopt);
    EXPECT_EQ(events, (QStringList { "hide", "restore" }));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    events.clear();
    // One item has nothing that can be saved and the other no payload at all. No chooser opens, so
    // there is a hide without a restore.
    save({ clip("text"), clip("gone") });
    EXPECT_TRUE(choosers.requests.isEmpty()) << "no chooser for nothing";
    EXPECT_EQ(events, QStringList { "hide" }) << "the front application is not touched";
    EXPECT_EQ(messages, QStringList { SaveToDisk::nothingToSave() });

    messages.clear();
    save({ clip("pic") });
    // The folder is missing, so the write fails. Only the start of the message is compared, since
    // the reason after it may differ between systems.
    choosers.answer(at("missing-folder/x.png"));
    EXPECT_TRUE(saved.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Couldn\u2019t save \u201cx.png\u201d: ")))
        << messages.first().toStdString();
}

} // namespace
