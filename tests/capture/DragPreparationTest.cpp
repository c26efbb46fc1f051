/*
 * Checks how clipboard items become files for a drag, how long such a preparation is reused, and
 * when its copies are deleted. The plain tests call the static functions that name, write and
 * clear files. The fixture tests follow the whole path: a payload put into the history is loaded
 * on a worker, cached, written into a private folder below `VelmoDrag` if it drags as files, and
 * handed out by `prepared`. Loads run beside the test, so the history is guarded by a mutex, a
 * semaphore can hold loads back, and `waitForWorkers` has to come before checks on what they leave
 * behind.
 */
#include "capture/DragPreparation.h"
#include "capture/PasteboardMerge.h"
#include "platform/PrivateTempDir.h"

#include "support/PasteImages.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSemaphore>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace velmo::test {
namespace {

    using namespace std::chrono_literals;
    const QString kFileUrl = QStringLiteral("public.file-url");
    const QString kPlain = QStringLiteral("public.utf8-plain-text");

    // Takes the first file URL of the item and undoes its percent encoding; an item without one
    // gives an empty path.
    QString pathOf(const ClipboardPayload::Item& item)
    {
        for (const Representation& rep : item)
            if (rep.type == kFileUrl)
                return QUrl(QString::fromUtf8(rep.data)).toLocalFile();
        return {};
    }

    // Uses `lstat`, so a symbolic link reports its own mode and not its target's. The mask drops
    // the file type: a regular file's 0100600 becomes 0600. A path that can't be read gives -1,
    // which equals no expected mode.
    int modeOf(const QString& path)
    {
        struct stat st { };
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // A preparation over an in-memory history whose loads can be held back, with a clock the test moves.
    class DragPreparationTest : public ::testing::Test {
    protected:
        // Passes the preparation its three sources: a loader that reads the history, the drag
        // root, created on demand, and the clock. The loader locks only while it reads, so a test
        // can call `put` while a load is being held at the gate.
        DragPreparationTest()
            : preparation(
                [this](const QString& id) -> std::optional<ClipboardPayload> {
                    std::optional<ClipboardPayload> found;
                    {
                        QMutexLocker lock(&mutex);
                        if (history.contains(id))
                            found = history.value(id);
                    }
                    if (holdLoads)
                        gate.acquire(); // held after reading, as a slow store answers what it read
                    // Counted after the gate, so a load that is still held back doesn't show in
                    // the number.
                    ++loads;
                    return found;
                },
                [this]() -> std::optional<QString> { return PrivateTempDir::subfolder(dir.path(), "VelmoDrag"); },
                [this] { return now; })
        {
        }
        // Loads still waiting at the gate are let through first, or waiting for the workers would
        // never end. The workers have to be done before the members go, since the loader uses the
        // history, the mutex and the gate.
        ~DragPreparationTest() override
        {
            gate.release(1000);
            preparation.waitForWorkers();
        }

        // Replaces any earlier payload under the same ID but doesn't tell the preparation; a test
        // that changes an item calls `forget` itself.
        void put(const QString& id, const ClipboardPayload& payload)
        {
            QMutexLocker lock(&mutex);
            history.insert(id, payload);
        }
        QString root() const { return dir.filePath("VelmoDrag"); }

        TempDir dir;
        QMutex mutex;
        QHash<QString, ClipboardPayload> history;
        std::atomic<bool> holdLoads { false };
        std::atomic<int> loads { 0 };
        QSemaphore gate;
        // A fixed time, so that the age of a preparation depends only on the seconds a test adds.
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // Declared last, so that it is destroyed before the state its callbacks read.
        DragPreparation preparation;
    };

    TEST(DragItems, NamesAreSafeAndUniqueWithoutRegardToCase)
    {
        TempDir dir;
        const QString folder = *PrivateTempDir::subfolder(dir.path(), "drag");
        const QByteArray png = pastePng(2, 2);
        // A picture that also carries a file URL. The file need not exist: only the last part of
        // the URL is of interest, as a proposed name.
        const auto named = [&](const QString& url) {
            return ClipboardPayload(
                { { Representation { kFileUrl, url.toUtf8() }, Representation { "public.png", png } } });
        };
        const QList<ClipboardPayload> payloads {
            picture(png),
            picture(png, "public.jpeg"),
            named("file:///x/Photo.PNG"),
            named("file:///y/photo.png"),
            named("file:///z/PHOTO.png"),
            named("file:///x/..%2F..%2Fescape.png"),
            named("file:///x/a%01b.png"),
            named("file:///x/nul%00.png"),
            named("file:///x/" + QString(300, 'n') + ".png"),
            named("file:///x/noext"),
            named("file:///x/Image%201.png"),
        };
        // A usable name from the URL is kept with its own case, and a later one that differs only
        // in case gets a number: `photo.png` becomes `photo 2.png`. Names with a slash, a control
        // character or a null, names that are too long and names without an extension fall back to
        // `Image` and the payload's position, so the sixth becomes `Image 6.png`. The last payload
        // is really called `Image 1.png`, which the first already took, hence `Image 1 2.png`. The
        // extension of a fallback name follows the declared type, as the second payload shows.
        const auto items = DragPreparation::dragItems(payloads, folder);
        QStringList names;
        for (const auto& item : items) {
            const QString path = pathOf(item);
            EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
            EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
            // The picture's own bytes stay in the item behind the file URL, for receivers that
            // take no files.
            EXPECT_EQ(item.at(1).data, png);
            names.append(QFileInfo(path).fileName());
        }
        EXPECT_EQ(names,
            (QStringList { "Image 1.png", "Image 2.jpeg", "Photo.PNG", "photo 2.png", "PHOTO 3.png", "Image 6.png",
                "Image 7.png", "Image 8.png", "Image 9.png", "Image 10.png", "Image 1 2.png" }));
        EXPECT_EQ(modeOf(folder), 0700);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0); // nothing escaped the folder
        // The folder is new for every preparation: an existing name is never overwritten.
        EXPECT_TRUE(DragPreparation::dragItems({ picture(png) }, folder).isEmpty());
    }

    TEST(DragItems, TextsGoFirstAsOneItem)
    {
        TempDir dir;
        const QByteArray png = pastePng(2, 2);
        // The picture comes first in the input, yet the merged text leads the result. Its RTF form
        // embeds the picture, its plain form holds just the two texts joined by a line break, and
        // the picture follows as a file.
        const auto withPicture = DragPreparation::dragItems({ picture(png), text("a"), text("b") }, dir.path());
        ASSERT_EQ(withPicture.size(), 2);
        ASSERT_EQ(withPicture.at(0).size(), 2);
        EXPECT_EQ(withPicture.at(0).at(0).type, "public.rtf");
        EXPECT_TRUE(withPicture.at(0).at(0).data.contains("\\pngblip"));
        EXPECT_EQ(withPicture.at(0).at(1), (Representation { kPlain, "a\nb" }));
        EXPECT_EQ(withPicture.at(1).at(0).type, kFileUrl);

        const ClipboardPayload files = fileItems({ "file:///a", "file:///b", "file:///c" });
        const auto withFiles = DragPreparation::dragItems({ files, text("t") }, dir.path());
        // One merged text and the three copied files, which pass through unchanged. No picture is
        // involved here, and the text has only its plain form.
        ASSERT_EQ(withFiles.size(), 4);
        EXPECT_EQ(withFiles.at(0), (ClipboardPayload::Item { { kPlain, "t" } }));
        EXPECT_EQ(withFiles.mid(1), files.items());

        // Nothing, a lone text and items that already are files need no files written; a picture
        // does, and so do two texts together.
        EXPECT_FALSE(DragPreparation::dragsAsFiles({}));
        EXPECT_FALSE(DragPreparation::dragsAsFiles({ text("a") }));
        EXPECT_FALSE(DragPreparation::dragsAsFiles({ files }));
        EXPECT_TRUE(DragPreparation::dragsAsFiles({ picture(png) }));
        EXPECT_TRUE(DragPreparation::dragsAsFiles({ text("a"), text("b") }));
    }

    TEST(DragItems, OldFoldersAreClearedBelowTheRootOnly)
    {
        TempDir dir;
        // The real time, unlike the fixture's clock, because the file system dates the fresh
        // folder by it.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        DragPreparation::clearOldDragFolders(dir.filePath("missing"), now); // nothing to do, no crash
        const QString root = *PrivateTempDir::subfolder(dir.path(), "root");
        const QString outside = *PrivateTempDir::subfolder(dir.path(), "outside");
        ASSERT_TRUE(PrivateTempDir::createFile(outside, "keep.txt", "x"));
        const QString old = *PrivateTempDir::subfolder(root, "OLD");
        ASSERT_TRUE(PrivateTempDir::createFile(old, "a.png", "x"));
        const QString fresh = *PrivateTempDir::subfolder(root, "FRESH");
        ASSERT_TRUE(QFile::link(outside, QDir(root).filePath("link")));
        // Two hours is old enough to be cleared. The date is set only after `a.png` was created,
        // since adding a file renews the folder's modification time.
        const qint64 twoHoursAgo = now.toSecsSinceEpoch() - 7200;
        struct timeval times[2] = { { twoHoursAgo, 0 }, { twoHoursAgo, 0 } };
        ASSERT_EQ(::utimes(QFile::encodeName(old).constData(), times), 0);
        // `lutimes` dates the link itself; `utimes` would follow it and age the outside folder
        // instead.
        ASSERT_EQ(::lutimes(QFile::encodeName(QDir(root).filePath("link")).constData(), times), 0);
        DragPreparation::clearOldDragFolders(root, now);
        EXPECT_FALSE(QFileInfo::exists(old));
        EXPECT_TRUE(QFileInfo::exists(fresh));
        EXPECT_FALSE(QFileInfo(QDir(root).filePath("link")).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(QDir(outside).filePath("keep.txt"))); // the link's target stays
        // Deleting is refused for a path outside the root, and also for one that begins with the
        // root's path but leaves it again through `..`.
        EXPECT_FALSE(PrivateTempDir::removeBelow(root, outside));
        EXPECT_FALSE(PrivateTempDir::removeBelow(root, root + "/../outside"));
        EXPECT_TRUE(QFileInfo::exists(outside));
    }

    TEST_F(DragPreparationTest, PreparationIsReusedForTenMinutesAndRebuiltWhenStale)
    {
        put("p", picture(pastePng(4, 4)));
        put("t", text("hello"));

        // A lone text needs no files, so only the payloads are filled in. This is the first of the
        // two preparations counted below.
        const auto single = preparation.prepared({ "t" }, 5s, true);
        ASSERT_TRUE(single);
        EXPECT_FALSE(single->files);
        EXPECT_EQ(single->payloads, QList<ClipboardPayload> { text("hello") });

        preparation.prepare({ "p", "t" });
        preparation.prepare({ "p", "t" });
        const auto first = preparation.prepared({ "p", "t" }, 5s, true);
        // The first request for the pair started the second preparation; the repeated `prepare`
        // and `prepared` joined it instead of starting more.
        EXPECT_EQ(preparation.preparationsStarted(), 2);
        ASSERT_TRUE(first && first->files);
        ASSERT_EQ(first->files->size(), 2);
        // The picture is at index 1 although its ID was given first, because the text goes ahead
        // of it.
        const QString picturePath = pathOf(first->files->at(1));
        EXPECT_TRUE(picturePath.startsWith(root() + '/'));
        EXPECT_EQ(modeOf(root()), 0700);
        EXPECT_EQ(modeOf(QFileInfo(picturePath).absolutePath()), 0700);

        // One second short of ten minutes the same preparation is still handed out.
        now = now.addSecs(599);
        EXPECT_EQ(preparation.prepared({ "p", "t" }, 5s, true), first);
        EXPECT_EQ(preparation.preparationsStarted(), 2);

        // The picture vanished: without retry nothing, with retry a new preparation in a new folder.
        ASSERT_TRUE(QFile::remove(picturePath));
        preparation.prepare({ "p", "t" });
        EXPECT_FALSE(preparation.prepared({ "p", "t" }, 5s, false));
        // Finding a file missing also drops the preparation, so the next `prepare` starts afresh.
        EXPECT_FALSE(preparation.hasPreparation());
        preparation.prepare({ "p", "t" });
        ASSERT_TRUE(QFile::remove(pathOf(preparation.prepared({ "p", "t" }, 5s, false)->files->at(1))));
        const auto rebuilt = preparation.prepared({ "p", "t" }, 5s, true);
        ASSERT_TRUE(rebuilt && rebuilt->files);
        EXPECT_TRUE(QFileInfo::exists(pathOf(rebuilt->files->at(1))));

        // Counted from the rebuilt preparation, which was made at the current clock time, this is
        // one second past the ten minutes.
        now = now.addSecs(601);
        const int started = preparation.preparationsStarted();
        preparation.prepare({ "p", "t" });
        EXPECT_EQ(preparation.preparationsStarted(), started + 1);
    }

    TEST_F(DragPreparationTest, DeletedItemsAndTimeOutsAnswerNothing)
    {
        put("p", picture(pastePng(4, 4)));
        // One deleted item spoils the whole request: no partial answer is given and no preparation
        // is kept.
        EXPECT_FALSE(preparation.prepared({ "p", "deleted" }, 5s, true));
        EXPECT_FALSE(preparation.hasPreparation());
        EXPECT_FALSE(preparation.prepared({}, 5s, true));

        holdLoads = true;
        put("q", text("q"));
        EXPECT_FALSE(preparation.prepared({ "q", "p" }, 0ms, true));
        // More permits than there are loads do no harm. They have to come before the wait, as a
        // held load would never finish.
        gate.release(10);
        preparation.waitForWorkers();
    }

    TEST_F(DragPreparationTest, BlockingReadWithZeroTimeOutFillsTheCacheLater)
    {
        put("a", text("a"));
        put("b", text("b"));
        holdLoads = true;
        EXPECT_TRUE(preparation.payloadsBlocking({ "a", "b" }, 0ms).isEmpty());
        // One permit for each of the two loads.
        gate.release(2);
        preparation.waitForWorkers();
        // Answers come in the order asked for, and an ID that isn't cached is simply left out.
        EXPECT_EQ(preparation.cachedPayloads({ "b", "gone", "a" }), (QList<ClipboardPayload> { text("b"), text("a") }));
        const int before = loads;
        EXPECT_EQ(preparation.payloadsBlocking({ "a", "b" }, 0ms), (QList<ClipboardPayload> { text("a"), text("b") }));
        EXPECT_EQ(loads, before); // all cached: no load started
        // `gone` isn't cached and needs a real load, which would be stuck at the gate if loads
        // were still held. Unlike `prepared`, this call answers with the items it did find.
        holdLoads = false;
        EXPECT_EQ(
            preparation.payloadsBlocking({ "a", "gone", "b" }, 5s), (QList<ClipboardPayload> { text("a"), text("b") }));
    }

    TEST_F(DragPreparationTest, ForgottenItemsNeverComeBackWithOldContents)
    {
        put("a", text("old"));
        put("b", picture(pastePng(2, 2)));
        const auto before = preparation.prepared({ "a", "b" }, 5s, true);
        ASSERT_TRUE(before);
        EXPECT_EQ(preparation.cachedPayloads({ "a" }), QList<ClipboardPayload> { text("old") });

        // The history changes before `forget` is called; the other way round, a load in between
        // could cache the old text again.
        put("a", text("new"));
        preparation.forget("a");
        // Forgetting one item also drops the prepared drag that contains it, although `b` hasn't
        // changed.
        EXPECT_FALSE(preparation.hasPreparation());
        EXPECT_TRUE(preparation.cachedPayloads({ "a" }).isEmpty());
        const auto after = preparation.prepared({ "a", "b" }, 5s, true);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->payloads.first(), text("new"));

        // A load that was running when the item changed does not cache its old copy.
        put("c", text("old c"));
        holdLoads = true;
        preparation.payloadsBlocking({ "c" }, 0ms);
        put("c", text("new c"));
        preparation.forget("c");
        gate.release(1);
        preparation.waitForWorkers();
        // Either the load read the old text and is not cached, or it started after the change and read the new.
        const QList<ClipboardPayload> cached = preparation.cachedPayloads({ "c" });
        EXPECT_TRUE(cached.isEmpty() || cached == QList<ClipboardPayload> { text("new c") });
    }

    // Copies of items written for drags do not outlive what they copy: leftovers of an earlier run go at the first
    // preparation that writes files, a forgotten item's files go with it, and nothing stays when the program ends.
    TEST_F(DragPreparationTest, DragFilesGoWithTheirItemAndWithTheProgram)
    {
        // Placed below the same root that the fixture's preparation uses, before that preparation
        // has written anything.
        const QString leftover
            = *PrivateTempDir::subfolder(*PrivateTempDir::subfolder(dir.path(), "VelmoDrag"), "EARLIER");
        ASSERT_TRUE(PrivateTempDir::createFile(leftover, "secret.png", "x"));
        put("p", picture(pastePng(4, 4)));
        put("q", picture(pastePng(3, 3)));

        const auto first = preparation.prepared({ "p" }, 5s, true);
        ASSERT_TRUE(first && first->files);
        const QString firstFile = pathOf(first->files->first());
        EXPECT_TRUE(QFileInfo::exists(firstFile));
        EXPECT_FALSE(QFileInfo::exists(leftover)) << "an earlier run's drag files are gone";

        preparation.forget("p");
        preparation.waitForWorkers();
        EXPECT_FALSE(QFileInfo::exists(firstFile)) << "the forgotten item's copy is gone";
        // The folder made for the preparation goes as well, not just the file in it.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(firstFile).absolutePath()));

        {
            // Lives in a block of its own, so that its destructor, standing for the end of the
            // program, runs before the root is checked. The file is seen to exist first, which
            // proves there was something to remove.
            DragPreparation second([this](const QString& id) { return std::optional(history.value(id)); },
                [this]() -> std::optional<QString> { return PrivateTempDir::subfolder(dir.path(), "VelmoDrag"); },
                [this] { return now; });
            const auto kept = second.prepared({ "q" }, 5s, true);
            ASSERT_TRUE(kept && kept->files);
            EXPECT_TRUE(QFileInfo::exists(pathOf(kept->files->first())));
        }
        // Hidden entries are listed too, so a leftover whose name begins with a dot would also be
        // found.
        EXPECT_TRUE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << "nothing stays when the program ends";
    }

} // namespace
} // namespace velmo::test
