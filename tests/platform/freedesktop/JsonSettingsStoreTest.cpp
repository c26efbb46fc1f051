#include "platform/freedesktop/JsonSettingsStore.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace velmo;

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

TEST(JsonSettingsStoreTest, ValuesKeepTheirTypesAcrossARestart)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Velmo"));
    const QByteArray binary("\x00\xff\x01 bookmark", 12);
    {
        JsonSettingsStore store(folder);
        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_TRUE(store.setValue(QStringLiteral("flag"), true));
        EXPECT_TRUE(store.setValue(QStringLiteral("volume"), 0.45));
        EXPECT_TRUE(store.setValue(QStringLiteral("name"), QStringLiteral("Pop")));
        EXPECT_TRUE(store.setValue(QStringLiteral("bookmark"), binary));
        EXPECT_TRUE(store.setValue(QStringLiteral("empty"), QByteArray()));
        EXPECT_TRUE(store.setValue(QStringLiteral("gone"), 1.0));
        EXPECT_TRUE(store.remove(QStringLiteral("gone")));
    }
    // Written at once: a new store on the same folder reads every value with its type.
    JsonSettingsStore store(folder);
    EXPECT_EQ(store.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(store.numberValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store.numberValue(QStringLiteral("volume")), 0.45);
    EXPECT_EQ(store.stringValue(QStringLiteral("name")), QStringLiteral("Pop"));
    EXPECT_EQ(store.dataValue(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(store.dataValue(QStringLiteral("bookmark")), binary);
    EXPECT_EQ(store.stringValue(QStringLiteral("bookmark")), std::nullopt);
    EXPECT_EQ(store.dataValue(QStringLiteral("empty")), QByteArray());
    EXPECT_FALSE(store.contains(QStringLiteral("gone")));

    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(store.filePath())).object();
    EXPECT_TRUE(onDisk.value(QStringLiteral("flag")).isBool());
    EXPECT_EQ(QFile::permissions(store.filePath()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST(JsonSettingsStoreTest, UnknownEntriesSurviveAndUnreadableFilesAreKeptAside)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeAll(path, R"({"list":[1,2],"odd":{"data":"***"},"ok":"yes"})");
    {
        JsonSettingsStore store(dir.path());
        EXPECT_EQ(store.value(QStringLiteral("list")), std::nullopt);
        EXPECT_EQ(store.value(QStringLiteral("odd")), std::nullopt);
        EXPECT_TRUE(store.contains(QStringLiteral("list")));
        EXPECT_TRUE(store.setValue(QStringLiteral("new"), false));
    }
    const QJsonObject rewritten = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_TRUE(rewritten.value(QStringLiteral("list")).isArray());
    EXPECT_EQ(rewritten.value(QStringLiteral("ok")).toString(), QStringLiteral("yes"));

    writeAll(path, "{ not json");
    JsonSettingsStore broken(dir.path());
    EXPECT_TRUE(broken.keys().isEmpty());
    EXPECT_EQ(readAll(path + QStringLiteral(".broken")), QByteArray("{ not json"));
    EXPECT_TRUE(broken.setValue(QStringLiteral("a"), true));
    EXPECT_EQ(readAll(path + QStringLiteral(".broken")), QByteArray("{ not json"));
}

// A write that fails is reported with its cause, and the store keeps what the file holds: what the user sees
// is what the next start brings back.
TEST(JsonSettingsStoreTest, AFailedWriteIsReportedAndChangesNothing)
{
    test::TempDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeAll(blocker, "x");
    JsonSettingsStore store(blocker + QStringLiteral("/Velmo")); // a folder under a file cannot exist
    QSignalSpy failed(&store, &SettingsStore::writeFailed);
    EXPECT_FALSE(store.setValue(QStringLiteral("a"), true));
    EXPECT_EQ(store.boolValue(QStringLiteral("a")), std::nullopt);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("a"));
    EXPECT_TRUE(failed[0][1].toString().contains(blocker)) << failed[0][1].toString().toStdString();
}

// A disk that fills while the settings are rewritten: the write of the temporary file fails part-way (here at a
// lowered file-size limit, as at ENOSPC). The file keeps every byte it held, no temporary file is left beside it,
// and the change is taken back and reported, whether it sets a new key, changes one or removes one.
TEST(JsonSettingsStoreTest, AWriteThatFailsPartWayKeepsTheFileWhole)
{
    struct Case {
        const char* name;
        std::function<bool(JsonSettingsStore&)> change;
        std::function<void(const JsonSettingsStore&)> unchanged;
    };
    const std::vector<Case> cases {
        { "a new key", [](JsonSettingsStore& s) { return s.setValue(QStringLiteral("captureEnabled"), false); },
            [](const JsonSettingsStore& s) { EXPECT_FALSE(s.contains(QStringLiteral("captureEnabled"))); } },
        { "a changed key",
            [](JsonSettingsStore& s) { return s.setValue(QStringLiteral("appearance"), QStringLiteral("night")); },
            [](const JsonSettingsStore& s) {
                EXPECT_EQ(s.stringValue(QStringLiteral("appearance")), QStringLiteral("light"));
            } },
        { "a removed key", [](JsonSettingsStore& s) { return s.remove(QStringLiteral("appearance")); },
            [](const JsonSettingsStore& s) {
                EXPECT_EQ(s.stringValue(QStringLiteral("appearance")), QStringLiteral("light"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        {
            JsonSettingsStore seed(dir.path());
            ASSERT_TRUE(seed.setValue(QStringLiteral("appearance"), QStringLiteral("light")));
            // Capture rules and the like make a file of some size; the limit falls inside it.
            ASSERT_TRUE(seed.setValue(QStringLiteral("captureRules"), QByteArray(6000, 'r')));
        }
        JsonSettingsStore store(dir.path());
        const QByteArray before = readAll(store.filePath());
        ASSERT_GT(before.size(), 8000);
        QSignalSpy failed(&store, &SettingsStore::writeFailed);
        QSignalSpy written(&store, &SettingsStore::written);
        {
            test::FileSizeLimit full(4096);
            ASSERT_TRUE(full.isLowered());
            EXPECT_FALSE(c.change(store));
        }
        EXPECT_EQ(readAll(store.filePath()), before);
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("settings.json") });
        c.unchanged(store);
        c.unchanged(JsonSettingsStore(dir.path()));
        ASSERT_EQ(failed.size(), 1);
        const QString reason = failed[0][1].toString();
        EXPECT_TRUE(reason.contains(store.filePath()) && reason.contains(QStringLiteral("File too large")))
            << reason.toStdString();
        EXPECT_EQ(failed[0][2].toString(), QStringLiteral("File too large.")); // the cause alone, for a notice
        EXPECT_TRUE(written.isEmpty());
        // Room again: the same change goes through.
        EXPECT_TRUE(c.change(store));
        EXPECT_NE(readAll(store.filePath()), before);
    }
}

// A settings folder that belongs to another user and that nobody may write, as an administrator leaves it: the
// test runs as root (the suite's machines do), hands the folder to "nobody" and sets aside, on the calling
// thread only, the capabilities by which root passes over file modes.
class JsonSettingsReadOnlyFolder {
public:
    explicit JsonSettingsReadOnlyFolder(QString folder)
        : m_folder(std::move(folder))
    {
        const QByteArray path = QFile::encodeName(m_folder);
        if (chown(path.constData(), 65534, 65534) != 0)
            return;
        chmod(path.constData(), 0555);
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_readOnly = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~JsonSettingsReadOnlyFolder()
    {
        if (m_readOnly) {
            __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
            syscall(SYS_capset, &header, m_saved);
        }
        const QByteArray path = QFile::encodeName(m_folder);
        if (chown(path.constData(), getuid(), getgid()) == 0)
            chmod(path.constData(), 0700);
    }
    // False where the test cannot make it so (not run as root).
    bool isReadOnly() const { return m_readOnly; }
    JsonSettingsReadOnlyFolder(const JsonSettingsReadOnlyFolder&) = delete;
    JsonSettingsReadOnlyFolder& operator=(const JsonSettingsReadOnlyFolder&) = delete;

private:
    QString m_folder;
    __user_cap_data_struct m_saved[2] {};
    bool m_readOnly = false;
};

TEST(JsonSettingsStoreTest, AReadOnlyFolderKeepsTheStoredValuesAndSaysWhy)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("Velmo"));
    JsonSettingsStore store(folder);
    ASSERT_TRUE(store.setValue(QStringLiteral("cardSize"), QStringLiteral("regular")));
    ASSERT_TRUE(store.setValue(QStringLiteral("copyToast"), true));
    QSignalSpy failed(&store, &SettingsStore::writeFailed);
    QSignalSpy written(&store, &SettingsStore::written);
    {
        JsonSettingsReadOnlyFolder readOnly(folder);
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "only root can hand a folder to another user";
        EXPECT_FALSE(store.setValue(QStringLiteral("cardSize"), QStringLiteral("compact")));
        EXPECT_FALSE(store.setValue(QStringLiteral("newKey"), 2.0));
        EXPECT_FALSE(store.remove(QStringLiteral("copyToast")));
    }
    EXPECT_EQ(store.stringValue(QStringLiteral("cardSize")), QStringLiteral("regular"));
    EXPECT_FALSE(store.contains(QStringLiteral("newKey")));
    EXPECT_EQ(store.boolValue(QStringLiteral("copyToast")), true);
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("cardSize"));
    const QString reason = failed[0][1].toString();
    EXPECT_TRUE(reason.contains(store.filePath())) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("Permission denied"))) << reason.toStdString();
    EXPECT_TRUE(written.isEmpty());

    // The next start reads what the window showed; once the folder can be written again, writes go through.
    EXPECT_EQ(JsonSettingsStore(folder).stringValue(QStringLiteral("cardSize")), QStringLiteral("regular"));
    EXPECT_TRUE(store.setValue(QStringLiteral("cardSize"), QStringLiteral("compact")));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(JsonSettingsStore(folder).stringValue(QStringLiteral("cardSize")), QStringLiteral("compact"));
}
