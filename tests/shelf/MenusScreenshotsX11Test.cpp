// Renders the item menu, a tab menu, a confirmation card and the pinboard editor in light, dark and night on
// the test X server, into the build tree (screenshots/shelf), to be looked at; each is checked for its tint,
// its rounded corners and its ink.
#include "MenusFixture.h"
#include "support/PopoverShotChecks.h"

#include "shelf/header/BoardEditor.h"
#include "theme/AnchoredPanel.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace velmo {
namespace {

    // These serve both as the names given to the theme and as the endings of the picture files.
    const char* const kLooks[] = { "light", "dark", "night" };

    class MenusShots : public test::MenusFixture {
    protected:
        // A failed write ends only this helper, so the test goes on to the remaining pictures.
        void save(const AnchoredPanel& panel, const QString& name)
        {
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/shelf");
            // Creates the missing parent folders too. Its result isn't read; a folder that can't
            // be made shows up as a failed save below.
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
            // The picture is written before it is checked, so a failed check still leaves a file
            // to look at.
            const QImage shot = test::popoverShot(panel);
            ASSERT_TRUE(shot.save(path)) << path.toStdString();
            test::expectPopoverPicture(panel, shot, name.toStdString());
        }
    };

    // The history is set up once, then the loop takes 11 pictures per look, 33 in all, with names
    // such as clear-card-dark.png. The menus and the editor are reused objects, so one is closed
    // before it is shown again.
    TEST_F(MenusShots, MenusCardsAndEditorInEveryLook)
    {
        for (const char* text : { "alpha", "beta", "Meeting notes for Thursday" })
            copy(QString::fromLatin1(text));
        makeBoard(QStringLiteral("Work"));
        Board ideas = makeBoard(QStringLiteral("Ideas"));
        // The longest names a pinboard may have: the confirmations' titles wrap onto more lines.
        Board longName = makeBoard(QStringLiteral("Ideas for the spring launch campaign"));
        // One word of 40 wide letters has no space to wrap at, unlike the name above.
        Board oneWord = makeBoard(QStringLiteral("W").repeated(40));
        // Alpha is both pinned and saved, so its menu is drawn for an item in both states.
        model->edits().pin({ clip("alpha").id }, board("Work"));
        model->edits().setSaved({ clip("alpha") }, true);
        settle();
        // The content view owns the anchor and deletes it. It lies inside the 1000 × 320 view,
        // near the bottom edge.
        auto* anchor = new QWidget(&host.content);
        anchor->setGeometry(480, 280, 40, 30);
        anchor->show();

        for (const char* look : kLooks) {
            // Applied before anything opens, so the popovers are built and drawn in this look.
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);

            // The set of ids is empty here and holds alpha and beta in the next call, which gives
            // the menu for one item and for two.
            menus->showItemMenu(clip("alpha"), {}, anchor);
            save(menus->itemMenu().panel(), QStringLiteral("item-menu") + suffix);
            menus->itemMenu().close();
            menus->showItemMenu(clip("alpha"), ids({ "alpha", "beta" }), anchor);
            save(menus->itemMenu().panel(), QStringLiteral("item-menu-two") + suffix);
            menus->itemMenu().close();

            menus->showBoardMenu(ideas, anchor);
            save(menus->boardMenu().panel(), QStringLiteral("board-menu") + suffix);
            menus->boardMenu().close();

            // Moves the reported pointer from outside the content to a point within it before the
            // cards open.
            pointerInContent = QPoint(500, 250);
            // The counts are written by hand and needn't match the three stored items. The first
            // number in KeptItems is the sum of the other four: 2 = 2 + 0 + 0 + 0 here, and 1234 =
            // 1000 + 200 + 30 + 4 in the long card below.
            menus->confirm(menus->clearConfirmation(std::nullopt, true, ShelfMenus::nouns(QStringLiteral("Code")),
                ItemEdits::ClearableCount { 3, KeptItems { 2, 2, 0, 0, 0 } }));
            // The card opens in a later turn, so without this step there would be no open panel to
            // photograph.
            scheduler.advance(std::chrono::milliseconds(0));
            save(menus->deleteConfirmation().panel(), QStringLiteral("clear-card") + suffix);
            menus->deleteConfirmation().close();
            menus->confirm(menus->emptyBoardConfirmation(ideas));
            scheduler.advance(std::chrono::milliseconds(0));
            save(menus->deleteConfirmation().panel(), QStringLiteral("empty-board-card") + suffix);
            menus->deleteConfirmation().close();
            // Built anew for each look. The two long names test wrapping with and without spaces,
            // and the last card has counts of many digits.
            const struct {
                const char* name;
                ShelfMenus::Confirmation card;
            } longCards[] = {
                { "empty-long-board-card", menus->emptyBoardConfirmation(longName) },
                { "delete-long-board-card", menus->deleteBoardConfirmation(longName) },
                { "delete-one-word-board-card", menus->deleteBoardConfirmation(oneWord) },
                { "clear-many-card",
                    menus->clearConfirmation(std::nullopt, false, ShelfMenus::nouns(QStringLiteral("All")),
                        ItemEdits::ClearableCount { 123456789, KeptItems { 1234, 1000, 200, 30, 4 } }) },
            };
            for (const auto& card : longCards) {
                menus->confirm(card.card);
                scheduler.advance(std::chrono::milliseconds(0));
                save(menus->deleteConfirmation().panel(), QString::fromLatin1(card.name) + suffix);
                menus->deleteConfirmation().close();
            }

            menus->boardEditor().show(anchor, board("Work"), 0, {});
            // Sets the text outright, so the picture doesn't depend on what show() puts in the
            // field.
            menus->boardEditor().field()->setText(QStringLiteral("Work"));
            save(*menus->boardEditor().popover(), QStringLiteral("board-editor") + suffix);
            menus->boardEditor().close();
            // With no board given, the editor is shown for a new pinboard, and its field stays as
            // show() leaves it.
            menus->boardEditor().show(anchor, std::nullopt, 4, {});
            save(*menus->boardEditor().popover(), QStringLiteral("board-editor-new") + suffix);
            menus->boardEditor().close();
        }
        // The look is shared by the whole process and the loop ends on night, so tests that run
        // later would otherwise start in it.
        VelmoTheme::apply(QStringLiteral("light"));
    }

} // namespace
} // namespace velmo
