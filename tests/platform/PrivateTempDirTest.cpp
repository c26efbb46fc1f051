/*
 * Exercises the private folder for temporary files against real directories, links and permission
 * bits, with the environment pointed at folders of each test. The path tests first arrange the
 * runtime, cache or shared temporary folder, then ask for the folder and inspect the result on
 * disk, so the variables must be set before the first call. Other tests hand names and extensions
 * to the file-writing calls, or build a small tree with a link out of it and remove entries from
 * it. Refusals are mostly checked twice: by the returned value and by the disk being left as it
 * was.
 */
#include "platform/PrivateTempDir.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velmo {
namespace {

    // Reads the mode with lstat, so a link would report its own bits and not those of its target.
    // The mask drops the file type and the set-id and sticky bits, leaving values such as 0700 to
    // compare. If lstat fails, the expectation is recorded and the zeroed struct yields 0.
    mode_t modeOf(const QString& path)
    {
        struct stat st { };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    }

    // Points XDG_RUNTIME_DIR at a folder of the test for its lifetime.
    class RuntimeDir {
    public:
        // The old value is saved in the initialiser list, which runs before the body overwrites
        // the variable.
        explicit RuntimeDir(const QString& path)
            : m_old(qgetenv("XDG_RUNTIME_DIR"))
        {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
        }
        ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", m_old); }

    private:
        QByteArray m_old;
    };

    TEST(PrivateTempDirTest, FolderIsPrivateAndNeverALink)
    {
        test::TempDir runtime;
        // Declared after the folder it names, so it is destroyed first: the variable stops naming
        // the folder before the folder's own object goes.
        RuntimeDir env(runtime.path());
        const auto folder = PrivateTempDir::path();
        ASSERT_TRUE(folder);
        EXPECT_EQ(modeOf(*folder), 0700u);

        // A folder opened up by somebody is closed again.
        ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0755), 0);
        // This call is what repairs the mode: the folder already exists at 0755, and asking for
        // the path again must bring it back to 0700.
        ASSERT_TRUE(PrivateTempDir::path());
        EXPECT_EQ(modeOf(*folder), 0700u);

        // A link planted where the folder belongs is refused, not followed.
        test::TempDir elsewhere;
        // The real folder has to go first, since a link cannot be created at a name that is taken.
        ASSERT_TRUE(QDir(*folder).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere.path(), *folder));
        EXPECT_FALSE(PrivateTempDir::path());
        EXPECT_FALSE(PrivateTempDir::writeFile(QStringLiteral("VelmoTest-"), QStringLiteral("png"), "x"));
        // An empty target shows that the refused write did not leave a file behind the link
        // either.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }

    // Without a runtime folder the folder lies in the user's own cache folder: whatever another user planted at a
    // name in the shared temporary folder (a folder of theirs, one open to all, a link) is neither used nor touched.
    TEST(PrivateTempDirTest, WithoutARuntimeFolderPlantedFoldersInTheSharedTemporaryFolderAreNeverUsed)
    {
        test::TempDir dir;
        const QString shared = dir.filePath(QStringLiteral("tmp"));
        const QString cache = dir.filePath(QStringLiteral("cache")); // not made yet
        ASSERT_TRUE(QDir().mkpath(shared));
        test::ScopedEnvironment environment;
        environment.unset({ "XDG_RUNTIME_DIR" });
        environment.set("XDG_CACHE_HOME", QFile::encodeName(cache));
        environment.set("TMPDIR", QFile::encodeName(shared));
        // The planted name carries the user's id, for example velmo-1000 for user 1000, directly
        // inside the folder TMPDIR names.
        const QString planted = shared + QStringLiteral("/velmo-%1").arg(::getuid());
        const QString target = dir.filePath(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkpath(target));

        enum class Plant { otherOwner, openToAll, link };
        for (const Plant plant : { Plant::otherOwner, Plant::openToAll, Plant::link }) {
            SCOPED_TRACE(int(plant));
            const QByteArray plantedBytes = QFile::encodeName(planted);
            if (plant == Plant::link) {
                ASSERT_TRUE(QFile::link(target, planted));
            } else {
                ASSERT_EQ(::mkdir(plantedBytes.constData(), 0777), 0);
                // mkdir's mode is reduced by the umask (0777 under 022 becomes 0755), so the exact
                // mode is set separately; the later check for 0777 depends on it.
                ASSERT_EQ(::chmod(plantedBytes.constData(), 0777), 0);
                // Another user's, where the test may give it away.
                if (plant == Plant::otherOwner && ::getuid() == 0) {
                    // Giving a folder away needs root. For other users this round plants the same
                    // open folder as the next one.
                    ASSERT_EQ(::chown(plantedBytes.constData(), 65534, 65534), 0);
                }
            }
            // In the first round neither the cache folder nor its parent exists, so the call has
            // to create both; later rounds find the folder already there and must accept it.
            const auto folder = PrivateTempDir::path();
            ASSERT_TRUE(folder);
            EXPECT_EQ(*folder, cache + QStringLiteral("/Velmo"));
            struct stat st { };
            // lstat keeps the directory check honest: a link to a directory would show up as a
            // link and fail S_ISDIR.
            ASSERT_EQ(::lstat(QFile::encodeName(*folder).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(st.st_uid, ::getuid());
            const auto file = PrivateTempDir::writeFile(QStringLiteral("VelmoTest-"), QStringLiteral("png"), "x");
            ASSERT_TRUE(file);
            EXPECT_EQ(QFileInfo(*file).path(), *folder);
            EXPECT_TRUE(QDir(target).isEmpty());
            if (plant != Plant::link) {
                EXPECT_TRUE(QDir(planted).isEmpty());
                // An unchanged 0777 shows that the planted folder was not tightened and adopted,
                // as happens to the runtime folder in the first test.
                EXPECT_EQ(modeOf(planted), 0777u);
                // rmdir succeeds only on an empty folder, and it frees the name for the next
                // round's plant.
                ASSERT_EQ(::rmdir(plantedBytes.constData()), 0);
            } else {
                // Removes the link itself; the target folder stays for the test's checks.
                ASSERT_TRUE(QFile::remove(planted));
            }
        }
    }

    TEST(PrivateTempDirTest, NamesThatShowOtherThanTheyAreOrReadAsOptionsAreRefused)
    {
        // A hyphen is refused only in front, so "a-b.txt" passes while "-rf" does not, and letters
        // outside ASCII are fine. The control-character name is split into two literals because
        // "\x01b" would be read as the single escape 0x1b.
        const struct {
            const char* name;
            bool safe;
        } cases[] = {
            { "photo.png", true },
            { "r\u00e9sum\u00e9 \u65e5\u672c.pdf", true },
            { "a-b.txt", true },
            { "-rf", false },
            { "--help.png", false },
            { "invoice\u202Efdp.exe", false }, // right-to-left override
            { "a\u200Bb.png", false }, // zero-width space
            { "a\u2066b\u2069.png", false }, // isolates
            { "a\u200Fb.png", false }, // right-to-left mark
            { "a\uFEFFb.png", false }, // zero-width no-break space
            { "tag\U000E0041.png", false }, // a tag character, outside the basic plane
            { "a/b", false },
            { "a\x01"
              "b",
                false },
            { "..", false },
            { "", false },
        };
        for (const auto& c : cases)
            EXPECT_EQ(PrivateTempDir::isSafeName(QString::fromUtf8(c.name)), c.safe) << c.name;
        // A refused name is never written.
        test::TempDir dir;
        // The name breaks two rules at once, a leading hyphen and a direction override; the empty
        // folder afterwards shows that no partial file remains.
        EXPECT_FALSE(PrivateTempDir::createFile(dir.path(), QStringLiteral("-x\u202E.png"), "bytes"));
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }

    TEST(PrivateTempDirTest, WrittenFilesArePrivateWithSanitisedNames)
    {
        test::TempDir runtime;
        RuntimeDir env(runtime.path());
        // Expected suffixes after cleaning: capitals are lowered, and dots and slashes are
        // dropped, so "../../etc/passwd" becomes "etcpasswd". ".." has nothing left and falls back
        // to "bin", and the 26 letters are cut to the first 16.
        const struct {
            const char* extension;
            const char* expected;
        } cases[] = {
            { "png", "png" },
            { "MOV", "mov" },
            { "../../etc/passwd", "etcpasswd" },
            { "", "bin" },
            { "..", "bin" },
            { "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop" },
        };
        for (const auto& c : cases) {
            const auto file = PrivateTempDir::writeFile(QStringLiteral("VelmoTest-"), c.extension, "bytes");
            ASSERT_TRUE(file) << c.extension;
            const QFileInfo info(*file);
            // The parent must be the private folder itself, so an extension holding slashes cannot
            // move the file elsewhere.
            EXPECT_EQ(info.path(), *PrivateTempDir::path()) << c.extension;
            EXPECT_TRUE(info.fileName().startsWith(QLatin1String("VelmoTest-")));
            EXPECT_EQ(info.suffix(), QLatin1String(c.expected)) << c.extension;
            EXPECT_EQ(modeOf(*file), 0600u);
            QFile read(*file);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll(), "bytes");
        }
    }

    // Removal stays strictly below its root, whatever links lie on the way: a link as the entry goes as a link,
    // and a link in a middle component of the path is never followed.
    TEST(PrivateTempDirTest, RemovalNeverLeavesItsRootThroughALink)
    {
        // The tree built here: root/own/a.png is ordinary content, root/hop is a link to outside,
        // and outside/inner/keep.txt is the file that must survive every removal.
        test::TempDir dir;
        const QString root = *PrivateTempDir::subfolder(dir.path(), QStringLiteral("root"));
        const QString outside = *PrivateTempDir::subfolder(dir.path(), QStringLiteral("outside"));
        const QString inner = *PrivateTempDir::subfolder(outside, QStringLiteral("inner"));
        ASSERT_TRUE(PrivateTempDir::createFile(inner, QStringLiteral("keep.txt"), "x"));
        ASSERT_TRUE(QFile::link(outside, QDir(root).filePath(QStringLiteral("hop"))));
        const QString own = *PrivateTempDir::subfolder(root, QStringLiteral("own"));
        ASSERT_TRUE(PrivateTempDir::createFile(own, QStringLiteral("a.png"), "x"));

        // The order matters, as all cases share one tree. The paths through "hop" run while the
        // link still exists, otherwise they would fail merely for being absent, and "own/a.png"
        // goes before its folder "own".
        const struct {
            const char* below; // a path below the root
            bool removed;
        } cases[] = {
            { "hop/inner/keep.txt", false },
            { "hop/inner", false },
            { "own/../hop/inner", false },
            { "", false },
            { "own/a.png", true },
            { "hop", true }, // the link itself, not what it names
            { "own", true },
        };
        for (const auto& c : cases) {
            const QString entry = root + u'/' + QLatin1String(c.below);
            EXPECT_EQ(PrivateTempDir::removeBelow(root, entry), c.removed) << c.below;
            // Checked after each case, successful ones included: removing "hop" must not reach
            // through the link to the file behind it.
            EXPECT_TRUE(QFileInfo::exists(QDir(inner).filePath(QStringLiteral("keep.txt")))) << c.below;
        }
        EXPECT_FALSE(QFileInfo::exists(own));
        // isSymLink looks at the entry itself, whereas exists would follow a remaining link to its
        // target.
        EXPECT_FALSE(QFileInfo(QDir(root).filePath(QStringLiteral("hop"))).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(outside));
    }

} // namespace
} // namespace velmo
