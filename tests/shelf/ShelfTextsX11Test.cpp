// The shelf's texts at the screen's real size (1280 x 800, with the suite's fonts): the status line and menu rows show
// their texts whole where the layout holds them, and times show hours and minutes. Pictures of each case go into the
// build tree (screenshots/shelf) in light, dark and night, to be looked at.
#include "ShelfFixture.h"

#include "cards/ClipCell.h"
#include "platform/freedesktop/QtSaveFileChooser.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/strip/CardStrip.h"
#include "support/FakeDesktopAppearance.h"
#include "support/ShotChecks.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/TabStrip.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

namespace velmo::test {
namespace {

    const char* const kShelfTextLooks[] = { "light", "dark", "night" };

    class ShelfTextsX11Test : public ShelfFixture {
    protected:
        void SetUp() override
        {
            VelmoTheme::setDesktop(&desktop);
            // The C locale's short time carries seconds, as on a desktop that sets no language.
            QLocale::setDefault(QLocale::c());
        }
        void TearDown() override
        {
            shelf.reset();
            VelmoTheme::apply(QStringLiteral("light"));
            VelmoTheme::setDesktop(nullptr);
            QLocale::setDefault(QLocale::c());
        }
        ShelfController& openShelf(const QStringList& boards = {})
        {
            ShelfController& panel = makeShelf();
            panel.setLocale(QLocale::c());
            ids = add(8);
            for (const QString& name : boards)
                model->edits().createBoard(name, 0, {});
            settle();
            refresh();
            panel.show(false);
            run();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
            return panel;
        }
        void save(QWidget* w, const QString& name)
        {
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
            QDir().mkpath(folder);
            EXPECT_TRUE(waitForStillness(w));
            EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }

        FakeDesktopAppearance desktop;
        QStringList ids;
    };

    // The status line takes the room the header leaves it: beside the kind tabs on the screen's 1280 points,
    // and on a wider shelf beside the centred middle.
    TEST_F(ShelfTextsX11Test, TheStatusLineShowsItsTextWholeWhereThereIsRoom)
    {
        ShelfController& panel = openShelf();
        const QStringList messages {
            QStringLiteral("Pinned to Work snippets"),
            QString(), // the count, the state and the new items
        };
        for (const char* look : kShelfTextLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            int n = 0;
            for (const QString& message : messages) {
                model->line().setMessage(message);
                refresh();
                run();
                const QString shown = panel.header()->status()->text();
                SCOPED_TRACE(shown.toStdString());
                EXPECT_FALSE(shown.isEmpty());
                const ThemeLabel* status = panel.header()->status();
                // The text's width in the line's own font, whichever font the machine gives it.
                const int textWidth = status->fontMetrics().horizontalAdvance(shown);
                if (message.isEmpty()) {
                    EXPECT_TRUE(shown.endsWith(QStringLiteral(" new")));
                    for (VelmoButton* tab : panel.header()->tabs().builtInTabs())
                        EXPECT_FALSE(panel.header()->tabs().strip()->isDetached(tab)) << "the tabs keep their room";
                    // A wider shelf has room beside the middle.
                    panel.window()->resize(1800, panel.window()->height());
                    run();
                }
                ASSERT_LE(textWidth, int(std::round(260 * ThemeFonts::pointScale())))
                    << "the text fits the line's cap of 260 points";
                EXPECT_EQ(status->shownText().toStdString(), shown.toStdString())
                    << "cut at " << status->width() << " px for " << textWidth << " px of text";
                save(panel.window(), QStringLiteral("status-%1-%2").arg(n++).arg(QString::fromLatin1(look)));
                panel.window()->resize(1264, panel.window()->height());
                run();
            }
        }
        model->captureSwitch().pause(std::chrono::hours(2));
        model->line().setMessage(QString());
        refresh();
        run();
        const QString paused = panel.header()->status()->text();
        EXPECT_TRUE(paused.contains(QStringLiteral("Paused until "))) << paused.toStdString();
        EXPECT_FALSE(paused.contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d"))))
            << "hours and minutes: " << paused.toStdString();
        save(panel.window(), QStringLiteral("status-paused"));
    }

    // Every row of the item menu and of a pinboard's menu shows its title whole in the menu's width, and the
    // reminder rows' times have hours and minutes only.
    TEST_F(ShelfTextsX11Test, MenuRowsShowTheirTitlesWhole)
    {
        ShelfController& panel = openShelf({ QStringLiteral("Work snippets") });
        const Board firstBoard = model->history().boards().value(0);
        model->edits().pin({ ids.first() }, firstBoard);
        settle();
        refresh();
        run();
        ClipCell* cell = panel.collection()->cellForIndex(0);
        ASSERT_TRUE(cell);
        // Wide enough for the pinboard's tab to show.
        panel.window()->resize(1800, panel.window()->height());
        run();
        VelmoButton* tab = panel.header()->tabs().boardButton(firstBoard.id);
        ASSERT_TRUE(tab && tab->isVisible());
        const auto check = [&](MenuPopover& menu, const QString& name) {
            ASSERT_TRUE(menu.panel().isOpen());
            ASSERT_TRUE(menu.content());
            ASSERT_TRUE(waitForStillness(menu.content()->window())); // the rows laid out at their widths
            for (VelmoButton* row : menu.content()->rows()) {
                EXPECT_EQ(row->shownTitle().toStdString(), row->text().toStdString()) << name.toStdString();
                EXPECT_FALSE(row->accessory().contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d"))))
                    << row->text().toStdString() << ": " << row->accessory().toStdString();
            }
            save(menu.content()->window(), name);
            menu.close();
            run();
        };
        for (const char* look : kShelfTextLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QLatin1Char('-') + QString::fromLatin1(look);
            Q_EMIT cell->menuRequested(cell->card());
            run();
            check(panel.commands().menus().itemMenu(), QStringLiteral("menu-item") + suffix);
            panel.commands().menus().showBoardMenu(firstBoard, tab);
            run();
            check(panel.commands().menus().boardMenu(), QStringLiteral("menu-board") + suffix);
        }
    }

    // A confirmation whose title wraps keeps the last word company: "launch”?" does not stand alone.
    TEST_F(ShelfTextsX11Test, AWrappedTitleLeavesNoWordAloneOnItsLastLine)
    {
        ShelfController& panel = openShelf({ QStringLiteral("Ideas for the spring launch") });
        panel.window()->resize(1800, panel.window()->height());
        run();
        const Board firstBoard = model->history().boards().value(0);
        VelmoButton* tab = panel.header()->tabs().boardButton(firstBoard.id);
        ASSERT_TRUE(tab && tab->isVisible());
        for (const char* look : kShelfTextLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            panel.commands().menus().showBoardMenu(firstBoard, tab);
            run();
            MenuPopover& menu = panel.commands().menus().boardMenu();
            ASSERT_TRUE(menu.panel().isOpen() && menu.content());
            menu.content()->rows().last()->click(); // Delete Pinboard…
            run();
            MenuPopover& asking = panel.commands().menus().deleteConfirmation();
            ASSERT_TRUE(asking.panel().isOpen() && asking.content());
            QLabel* title = asking.content()->titleLabel();
            const QStringList lines = MenuContent::wrappedLines(title->text(), title->font(), title->width());
            ASSERT_GE(lines.size(), 2) << title->text().toStdString();
            EXPECT_TRUE(lines.last().contains(QLatin1Char(' '))) << lines.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(lines.join(QLatin1Char(' ')), title->text()) << "nothing cut";
            save(asking.content()->window(), QStringLiteral("confirm-wrap-") + QString::fromLatin1(look));
            asking.close();
            run();
        }
    }

    // Pictures of the save chooser and an alert beside the shelf in every look, to be looked at: both take the
    // program's palette for the look.
    TEST_F(ShelfTextsX11Test, PicturesOfTheDialogsBesideTheShelf)
    {
        openShelf();
        for (const char* look : kShelfTextLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            QtSaveFileChooser chooser;
            chooser.chooseFile(QDir::tempPath(), QStringLiteral("Image.png"), QStringLiteral("png"));
            ASSERT_TRUE(chooser.dialog());
            // The desktop's own chooser (the portal's, where the platform theme offers it) is never ruled out.
            EXPECT_FALSE(chooser.dialog()->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser.dialog()));
            save(chooser.dialog(), QStringLiteral("dialog-save-") + QString::fromLatin1(look));
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmo"),
                QStringLiteral("Couldn\u2019t save \u201cImage.png\u201d: No such file or directory"), QMessageBox::Ok);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            save(&box, QStringLiteral("dialog-alert-") + QString::fromLatin1(look));
        }
    }

} // namespace
} // namespace velmo::test
