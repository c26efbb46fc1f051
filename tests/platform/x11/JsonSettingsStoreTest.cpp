/*
 * Checks that the JSON settings store saves each change at once and gives values back with the
 * type they were stored with. The tests work in temporary folders and compare what the typed
 * getters return with the raw file, read separately through Qt's JSON parser. Building a second
 * store on the same folder plays the part of a restart. Damaged content, entries of unknown shape
 * and a folder that cannot be created are covered too.
 */
#include "platform/x11/JsonSettingsStore.h"

#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace velmo;

namespace {
// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Going out of scope flushes and closes the file, so a store built after the call finds the
    // content on disk.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

TEST(JsonSettingsStoreTest, ValuesKeepTheirTypesAcrossARestart)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Velmo"));
    // The length is explicit because the data starts with a zero byte, which would otherwise end
    // it at once: three escaped bytes and the nine of " bookmark" make 12.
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
    // Asking for the wrong type gives nullopt, not a conversion such as true to 1.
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
    // The mask leaves just the read bits of group and others, and both must be off.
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
        // Saving one key rewrites the file, so entries the store could not interpret have to be
        // carried along.
        store.setValue(QStringLiteral("new"), false);
    }
    const QJsonObject rewritten = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_TRUE(rewritten.value(QStringLiteral("list")).isArray());
    EXPECT_EQ(rewritten.value(QStringLiteral("ok")).toString(), QStringLiteral("yes"));

    writeAll(path, "{ not json");
    JsonSettingsStore broken(dir.path());
    EXPECT_TRUE(broken.keys().isEmpty());
    EXPECT_EQ(readAll(path + QStringLiteral(".broken")), QByteArray("{ not json"));
    EXPECT_TRUE(broken.setValue(QStringLiteral("a"), true));
    // Saving again must not replace the copy that was set aside.
    EXPECT_EQ(readAll(path + QStringLiteral(".broken")), QByteArray("{ not json"));
}

TEST(JsonSettingsStoreTest, AFailedWriteIsReportedAndTheValueKept)
{
    test::TempDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeAll(blocker, "x");
    JsonSettingsStore store(blocker + QStringLiteral("/Velmo")); // a folder under a file cannot exist
    EXPECT_FALSE(store.setValue(QStringLiteral("a"), true));
    // The value stays readable in memory although setValue returned false.
    EXPECT_EQ(store.boolValue(QStringLiteral("a")), true);
}
