// The application menu and the notices as they are shown, on the test's X server: the menu opens beside the
// place it is asked for, a second request closes it, and pictures of it in every look are written to the
// build tree to be looked at.
#include "ShellFixture.h"

#include "app/prefs/ShortcutAction.h"
#include "platform/PlatformTexts.h"
#include "shell/ShellNotices.h"
#include "theme/MascotStudio.h"
#include "theme/MenuContent.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QDir>
#include <QScreen>
#include <string_view>

using namespace velmo;
using namespace velmo::test;

namespace {

QString shotPath(const QString& name)
{
    const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A panel has ended its entrance: fully opaque at its full size.
bool appMenuPanelSettled(QWidget* panel)
{
    return QTest::qWaitFor(
        [&] { return panel->windowOpacity() == 1.0 && panel->property("entranceScale").toReal() == 1.0; }, 3000);
}

// A notice has ended its entrance: the capsule grown to its size, its content and window fully opaque.
bool appMenuNoticeSettled(QWidget* notice)
{
    return QTest::qWaitFor(
        [&] {
            return notice->windowOpacity() == 1.0 && notice->property("morph").toReal() == 1.0
                && notice->property("contentOpacity").toReal() == 1.0;
        },
        3000);
}

class AppMenuX11Test : public ShellFixture { };

TEST_F(AppMenuX11Test, TheMenuOpensBesideItsPlaceAndASecondClickClosesIt)
{
    defaults.setValue(QStringLiteral("captureEnabled"), true);
    makeShell();
    ASSERT_TRUE(launched);
    shelf->hide(false);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect trayIcon(screen.right() - 60, screen.top(), 22, 22);
    for (const char* look : { "light", "dark", "night" }) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        delegate->presentMenu(trayIcon, AnchoredPanel::Edge::Below);
        QWidget* menu = delegate->appMenu().panel().window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_TRUE(appMenuPanelSettled(menu));
        // Below the icon, on the screen, its width the menu's.
        EXPECT_GE(menu->geometry().top(), trayIcon.bottom());
        EXPECT_TRUE(screen.contains(menu->geometry())) << menu->geometry().x() << "," << menu->geometry().y();
        // The menu's ground, right of the pause rows, is the look's: light in the light look, dark in the others.
        const QImage picture = menu->grab().toImage();
        const int ground = qGray(picture.pixel(picture.width() - 24, picture.height() / 2));
        if (look == std::string_view("light"))
            EXPECT_GT(ground, 200);
        else
            EXPECT_LT(ground, 100);
        ASSERT_TRUE(picture.save(shotPath(QStringLiteral("app-menu-") + QString::fromLatin1(look))));
        delegate->presentMenu(trayIcon, AnchoredPanel::Edge::Below);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate->appMenu().panel().isOpen(); }, 3000));
    }

    // Paused for an hour: the header tells until when, and the menu offers to resume.
    delegate->model()->captureSwitch().pause(std::chrono::hours(1));
    delegate->presentMenu(trayIcon, AnchoredPanel::Edge::Below);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->appMenu().panel().window()));
    ASSERT_TRUE(appMenuPanelSettled(delegate->appMenu().panel().window()));
    ASSERT_TRUE(delegate->appMenu().panel().window()->grab().save(shotPath(QStringLiteral("app-menu-paused"))));
    delegate->appMenu().close();

    // A capture notice as the user sees it.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(60, 130, 200));
    auto notice = ShellNotices::screenshot(QUrl::fromLocalFile(QStringLiteral("/tmp/Screenshot 1.png")), true, {});
    notice.content.thumbnail = picture.scaled(120, 90);
    delegate->toast().show(notice.content, 2.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->toast().window()));
    ASSERT_TRUE(appMenuNoticeSettled(delegate->toast().window()));
    ASSERT_TRUE(delegate->toast().window()->grab().save(shotPath(QStringLiteral("notice-screenshot"))));

    // The explanation that stands in for a prompt for key access, in every look.
    const QStringList missing[] { { QStringLiteral("RECORD") }, { QStringLiteral("XTEST") },
        { QStringLiteral("XTEST"), QStringLiteral("RECORD") } };
    for (const char* look : { "light", "dark", "night" }) {
        VelmoTheme::apply(QString::fromLatin1(look));
        const QStringList& lacking = missing[look[0] == 'l' ? 0 : look[0] == 'd' ? 1 : 2];
        delegate->explainMissingKeyAccess(
            PlatformTexts::keyAccessMissingTitle(lacking), PlatformTexts::keyAccessMissingDetail(lacking));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->toast().window()));
        ASSERT_TRUE(appMenuNoticeSettled(delegate->toast().window()));
        ASSERT_TRUE(delegate->toast().window()->grab().save(
            shotPath(QStringLiteral("notice-key-access-") + QString::fromLatin1(look))));
    }
    VelmoTheme::apply(QStringLiteral("system"));
}

TEST_F(AppMenuX11Test, TheDemosMenuOffersMeetVelmoWhichOpensTheMascotStudio)
{
    AppDelegate::Options options;
    options.demo = true;
    makeShell(options);
    ASSERT_TRUE(launched);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect trayIcon(screen.right() - 60, screen.top(), 22, 22);
    for (const char* look : { "light", "dark", "night" }) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        delegate->presentMenu(trayIcon, AnchoredPanel::Edge::Below);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->appMenu().panel().window()));
        VelmoButton* meet = nullptr;
        for (VelmoButton* row : delegate->appMenu().content()->rows())
            if (row->text() == QStringLiteral("Meet Velmo"))
                meet = row;
        ASSERT_NE(meet, nullptr);
        QTest::mouseClick(meet, Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return delegate->mascotStudio() && delegate->mascotStudio()->isVisible(); }, 3000));
        MascotStudio* studio = delegate->mascotStudio();
        EXPECT_EQ(studio->windowTitle(), QStringLiteral("Meet Velmo"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate->appMenu().panel().isOpen(); }, 3000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(studio));
        studio->play(MascotState::captured);
        // The picture is of the captured animation under way, 300 ms in: the time is what is looked at.
        QTest::qWait(300);
        ASSERT_TRUE(studio->grab().save(shotPath(QStringLiteral("mascot-studio-") + QString::fromLatin1(look))));
    }
    VelmoTheme::apply(QStringLiteral("system"));
}

} // namespace
