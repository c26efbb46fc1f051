// The general settings page's login switch on the real autostart entry: the page comes from the settings
// folder, the entry from the shell, which wires the two together in the program.
#include "settings/GeneralPage.h"
#include "shell/LoginItem.h"
#include "theme/SettingText.h"
#include "theme/VelmoSwitch.h"

#include "../settings/SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace velmo::test {
namespace {

    class LoginSwitchTest : public SettingsFixture {
    protected:
        GeneralPage& page()
        {
            GeneralPage* general = view->generalPage();
            EXPECT_TRUE(general);
            return *general;
        }
        void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    };

    TEST_F(LoginSwitchTest, TheLoginSwitchWritesAndRemovesTheAutostartEntry)
    {
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        const QString program = QStringLiteral("/usr/bin/velmo");
        customize = [&](SettingsView::Services& services) {
            services.setLoginItem = [&](bool on) {
                ++loginCalls;
                return LoginItem::set(on, program);
            };
            services.loginItemEnabled = [&] { return LoginItem::isEnabled(program); };
        };
        makeView().show();
        EXPECT_FALSE(page().loginSwitch()->isChecked());
        click(page().loginSwitch());
        EXPECT_TRUE(QFile::exists(LoginItem::entryPath()));
        EXPECT_TRUE(page().loginSwitch()->isChecked());
        EXPECT_TRUE(page().loginError()->isHidden());
        click(page().loginSwitch());
        EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
        EXPECT_FALSE(page().loginSwitch()->isChecked());
        EXPECT_EQ(loginCalls, 2);

        // A place the entry cannot be written: the folder's name is taken by a file (the tests may run as root,
        // whom a read-only folder does not stop).
        QFile blocker(dir.filePath(QStringLiteral("config/autostart")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
        QDir(dir.filePath(QStringLiteral("config/autostart"))).removeRecursively();
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        click(page().loginSwitch());
        EXPECT_EQ(loginCalls, 3) << "one call, and none for putting the switch back";
        EXPECT_FALSE(page().loginSwitch()->isChecked()) << "the switch shows the real state";
        EXPECT_FALSE(page().loginError()->isHidden());
        EXPECT_FALSE(page().loginError()->text().isEmpty());
        EXPECT_TRUE(page().loginError()->styleSheet().contains(QStringLiteral("#e5383b")));
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

} // namespace
} // namespace velmo::test
