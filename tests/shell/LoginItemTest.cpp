/*
 * Drives LoginItem against real files: turning the login launch on writes an autostart entry,
 * turning it off removes it, and what is read back decides whether it counts as enabled. A fixture
 * redirects the configuration folder for each test, so the tests start without an entry and leave
 * the user's own untouched. The remaining checks cover the quoting of program paths and the
 * recognition of a login launch from its arguments.
 */
#include "shell/LoginItem.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Points XDG_CONFIG_HOME at a private folder for the test.
class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    void TearDown() override
    {
        // A null value means the variable was unset, which differs from set but empty, so it is
        // removed rather than restored as an empty string.
        if (m_old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_old);
    }
    static QString entry()
    {
        // An entry that cannot be opened reads as empty text, so a missing file fails the content
        // checks.
        QFile f(LoginItem::entryPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TempDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST_F(LoginItemTest, WritesAndRemovesTheAutostartEntry)
{
    EXPECT_EQ(LoginItem::entryPath(), m_dir.path() + QStringLiteral("/autostart/app.velmo.Velmo.desktop"));
    const QString program = QStringLiteral("/usr/bin/velmo");
    auto on = LoginItem::set(true, program);
    ASSERT_TRUE(on.has_value()) << on.error().toStdString();
    EXPECT_FALSE(on->has_value()); // nothing to approve
    EXPECT_TRUE(entry().contains(QStringLiteral("\nExec=\"/usr/bin/velmo\" --login\n")));
    EXPECT_TRUE(entry().startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(LoginItem::isEnabled(program));
    // An entry counts only for the program path it starts.
    EXPECT_FALSE(LoginItem::isEnabled(QStringLiteral("/opt/other/velmo")));

    ASSERT_TRUE(LoginItem::set(false, program).has_value());
    EXPECT_FALSE(QFileInfo::exists(LoginItem::entryPath()));
    ASSERT_TRUE(LoginItem::set(false, program).has_value()); // turning it off twice is fine
    EXPECT_FALSE(LoginItem::isEnabled(program));
}

TEST_F(LoginItemTest, ADamagedEntryIsReplaced)
{
    ASSERT_TRUE(LoginItem::set(true, QStringLiteral("/usr/bin/velmo")).has_value());
    {
        // The inner scope closes the file, which flushes the bytes before isEnabled reads them.
        QFile f(LoginItem::entryPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is explicit because the first byte is NUL: 19 characters and the terminator
        // make 20.
        f.write("\x00\xff garbage [Desktop", 20);
    }
    EXPECT_FALSE(LoginItem::isEnabled(QStringLiteral("/usr/bin/velmo")));
    ASSERT_TRUE(LoginItem::set(true, QStringLiteral("/usr/bin/velmo")).has_value());
    EXPECT_TRUE(LoginItem::isEnabled(QStringLiteral("/usr/bin/velmo")));
}

TEST_F(LoginItemTest, PathsAreQuotedForExec)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two layers of escaping add up: quoting puts one backslash before a quote or dollar sign, and
    // the desktop file's string escaping doubles it. A percent sign is doubled instead, since a
    // single one starts a field code.
    const Case cases[] = {
        { "/opt/My Apps/velmo", "\"/opt/My Apps/velmo\"" },
        { "/tmp/a\"b", "\"/tmp/a\\\\\"b\"" },
        { "/tmp/$HOME", "\"/tmp/\\\\$HOME\"" },
        { "/tmp/100%", "\"/tmp/100%%\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginItem::quotedExec(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
    // A line break would end the Exec value and begin another key, and an empty path names no
    // program, so set fails and leaves no file.
    for (const char* unusable : { "/tmp/evil\nExec=rm", "/tmp/evil\rExec=rm", "/tmp/evil\r\nExec=rm", "" }) {
        EXPECT_FALSE(LoginItem::set(true, QString::fromUtf8(unusable)).has_value()) << unusable;
        EXPECT_FALSE(QFileInfo::exists(LoginItem::entryPath())) << unusable;
    }
}

TEST_F(LoginItemTest, ALaunchWithTheFlagIsALoginLaunch)
{
    EXPECT_TRUE(LoginItem::isLoginLaunch({ QStringLiteral("velmo"), QStringLiteral("--login") }));
    EXPECT_FALSE(LoginItem::isLoginLaunch({ QStringLiteral("velmo") }));
    EXPECT_FALSE(LoginItem::isLoginLaunch({ QStringLiteral("--login") })); // the program's own name
    EXPECT_FALSE(LoginItem::isLoginLaunch({}));
}
