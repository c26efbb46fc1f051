/*
 * Checks the context menu of a shelf card: which rows it offers, what they say and what choosing
 * them does. The tests typically ask ShelfMenus for the groups of a clicked clip and a set of
 * selected ids, compare the titles, then run entries and look at the model, the recording host or
 * the fake opener. A list of groups is a snapshot whose titles and checks stay as they were, so a
 * test asks again after changing the model. Work put off to a later turn waits in the fixture's
 * scheduler until the test advances it.
 */
#include "MenusFixture.h"

#include "platform/PlatformTexts.h"
#include "shelf/header/BoardEditor.h"
#include "shelf/menus/ShelfMenus.h"
#include "support/TempDir.h"
#include "theme/AnchoredPanel.h"
#include "theme/BoardPalette.h"
#include "theme/ShortcutEditor.h"
#include "theme/ThemeLabel.h"

#include <QDir>
#include <QFile>

namespace velmo {
namespace {

    using test::MenusFixture;
    const QString kItemEllipsis = QStringLiteral("\u2026");

    class ItemMenuTest : public MenusFixture {
    protected:
        // The list runs newest first, so delta comes before gamma, beta and alpha wherever targets
        // are listed.
        ItemMenuTest()
        {
            for (const char* text : { "alpha", "beta", "gamma", "delta" })
                copy(QString::fromLatin1(text));
            makeBoard(QStringLiteral("Work"));
            makeBoard(QStringLiteral("Home"));
        }
        QStringList boardNames() const
        {
            QStringList names;
            for (const Board& b : model->history().boards())
                names.append(b.name);
            return names;
        }
    };

    TEST_F(ItemMenuTest, OneTargetOutsideTheSelectionAndSeveralTargetsInsideIt)
    {
        // A click outside a selection of three other cards: that card alone.
        auto groups = menus->itemMenuGroups(clip("delta"), ids({ "alpha", "beta", "gamma" }), &host.content);
        // One inner list for each group. The pinboards stand between their heading and the row for
        // a new one, in the model's own order.
        const QList<QStringList> single {
            { "Copy", "Copy as Plain Text", "Preview" },
            QStringList { "Pin to" } + boardNames() + QStringList { "New Pinboard" + kItemEllipsis },
            { "Save for Later", "Add Text Shortcut" + kItemEllipsis, "Edit Text" + kItemEllipsis },
            { "Remind me", "In 20 Minutes", "In 1 Hour", "This Evening", "Tomorrow Morning" },
            { "Delete" + kItemEllipsis },
        };
        EXPECT_EQ(titles(groups), single);
        EXPECT_EQ(entry(groups, "Copy")->shortcut, QStringLiteral("\u21B5"));
        EXPECT_EQ(entry(groups, "Preview")->shortcut, QStringLiteral("Space"));
        EXPECT_TRUE(entry(groups, "Pin to")->heading);
        EXPECT_TRUE(entry(groups, "Delete" + kItemEllipsis)->destructive);
        // Reminder times: today's only by their time, later days with their date.
        EXPECT_EQ(entry(groups, "In 20 Minutes")->shortcut, QStringLiteral("10:20 AM"));
        // Together with 10:20 AM above, this puts the menu's clock at 10:00 on December 16: twenty
        // minutes on is the same day and shows the time alone, while tomorrow gets its date.
        EXPECT_EQ(entry(groups, "Tomorrow Morning")->shortcut, QStringLiteral("Dec 17, 9:00 AM"));
        // On New Year's Eve at 19:00 the evening row is dropped, and tomorrow falls into another
        // year, so its date carries the year as well.
        menuClock = QDateTime(QDate(2026, 12, 31), QTime(19, 0));
        const auto lateInTheYear = menus->itemMenuGroups(clip("delta"), {}, &host.content);
        EXPECT_FALSE(entry(lateInTheYear, "This Evening"));
        EXPECT_EQ(entry(lateInTheYear, "Tomorrow Morning")->shortcut, QStringLiteral("Jan 1, 2027, 9:00 AM"));
        // In German the day comes first, in German words and punctuation.
        const QLocale before;
        // The default locale belongs to the whole process and is put back before the checks run.
        // The texts are made while the groups are built, so the German ones survive the change
        // back.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto german = menus->itemMenuGroups(clip("delta"), {}, &host.content);
        // The first German list was built at December 31 and keeps January 1. This one is built at
        // December 17, so tomorrow is the 18th of the same year and the text has no year.
        menuClock = QDateTime(QDate(2026, 12, 17), QTime(19, 0));
        const auto germanDecember = menus->itemMenuGroups(clip("delta"), {}, &host.content);
        QLocale::setDefault(before);
        EXPECT_EQ(entry(german, "Tomorrow Morning")->shortcut, QStringLiteral("1. Jan. 2027, 09:00"));
        EXPECT_EQ(entry(germanDecember, "Tomorrow Morning")->shortcut, QStringLiteral("18. Dez., 09:00"));

        // Two selected cards that include the clicked one: the selection, in list order, without the
        // single-item rows and without reminders.
        const auto pair = ids({ "alpha", "gamma" });
        groups = menus->itemMenuGroups(clip("alpha"), pair, &host.content);
        // Preview, Edit Text and the reminders are gone, the moodboard and sequence rows come in,
        // and the number of targets goes into most titles. Save for Later keeps its wording for
        // two items as for one.
        const QList<QStringList> several {
            { "Copy 2 Items", "Copy 2 Items as Plain Text", "Paste as Moodboard" + kItemEllipsis, "Paste in Sequence" },
            QStringList { "Pin 2 items to" } + boardNames() + QStringList { "New Pinboard" + kItemEllipsis },
            { "Save for Later", "Add Text Shortcut for 2 Items" + kItemEllipsis },
            { "Delete 2 Items" + kItemEllipsis },
        };
        EXPECT_EQ(titles(groups), several);
        EXPECT_EQ(entry(groups, "Paste as Moodboard" + kItemEllipsis)->shortcut, PlatformTexts::moodboardShortcut());

        const QString listOrder = test::RecordingMenuHost::ids(menus->itemTargets(clip("alpha"), pair));
        EXPECT_EQ(listOrder, clip("gamma").id + "," + clip("alpha").id); // newest first, as the list is
        // Each of these rows must make one call to the host for the whole selection, with the ids
        // in list order, and not one call for each item.
        for (const QString& title : { QStringLiteral("Copy 2 Items"), QStringLiteral("Copy 2 Items as Plain Text"),
                 "Paste as Moodboard" + kItemEllipsis, QStringLiteral("Paste in Sequence"),
                 "Delete 2 Items" + kItemEllipsis })
            choose(groups, title);
        EXPECT_EQ(host.calls,
            QStringList({ "copy " + listOrder + " paste", "copy " + listOrder + " plain paste",
                "moodboard " + listOrder, "stack " + listOrder, "delete " + listOrder }));
    }

    TEST_F(ItemMenuTest, FirstRowPastesOnlyWithDirectPasteAndKeyAccess)
    {
        // Paste appears when both flags hold. Either one alone leaves the first row at Copy.
        const struct {
            bool directPaste, trusted;
            const char* title;
        } cases[] = { { false, true, "Copy" }, { true, false, "Copy" }, { true, true, "Paste" } };
        for (const auto& c : cases) {
            model->paste().setDirectPaste(c.directPaste);
            trust.trusted = c.trusted;
            const auto groups = menus->itemMenuGroups(clip("beta"), {}, &host.content);
            EXPECT_EQ(groups.first().first().title, QString::fromLatin1(c.title)) << c.directPaste << c.trusted;
        }
    }

    TEST_F(ItemMenuTest, WithoutTrustBindingsOrDesktopTheMenuCopiesAndShowsDefaults)
    {
        // The list of services ends at the scheduler, so trust, key bindings and the desktop
        // opener keep their defaults.
        ShelfMenus bare({ model->history(), model->edits(), model->paste(), model->line(), model->shortcuts(),
            model->reminders(), model->demo(), host, scheduler });
        model->paste().setDirectPaste(true);
        // Changes a copy: the menu is built from the clip passed in, so the stored item can stay
        // plain text.
        Clip doc = clip("alpha");
        doc.kind = ClipKind::file;
        // The home folder serves as a file that exists; by the opening rules a folder may be
        // opened and also shown in the file manager.
        doc.preview = QUrl::fromLocalFile(QDir::homePath()).toString(QUrl::FullyEncoded);
        const auto groups = bare.itemMenuGroups(doc, {}, nullptr);
        EXPECT_EQ(groups[0][0].title, QStringLiteral("Copy"));
        EXPECT_EQ(groups[0][0].shortcut, QStringLiteral("\u21B5"));
        EXPECT_TRUE(entry(groups, QStringLiteral("Open")));
        // The item itself would allow this row; it is missing because there is no desktop opener
        // to carry it out.
        EXPECT_FALSE(entry(groups, PlatformTexts::revealInFileManager()));
    }

    TEST_F(ItemMenuTest, DeletedItemsStillSelectedAreLeftOut)
    {
        const QString gone = QStringLiteral("0BADF00D-0000-0000-0000-000000000000");
        QSet<QString> selected = ids({ "alpha", "beta" }) + QSet<QString> { gone };
        EXPECT_EQ(menus->itemTargets(clip("alpha"), selected).size(), 2);
        // Three ids are selected and two are loaded; the title counts the targets found, not the
        // ids.
        EXPECT_EQ(menus->itemMenuGroups(clip("alpha"), selected, nullptr).first().first().title,
            QStringLiteral("Copy 2 Items"));
        // With only one loaded item left the menu is that item's own.
        selected = ids({ "alpha" }) + QSet<QString> { gone };
        EXPECT_EQ(menus->itemTargets(clip("alpha"), selected).size(), 1);
        // A card whose item has left the list stands for itself, never for the rest of the selection.
        Clip ghost = clip("beta");
        // The clicked id is in the selection but not in the list, so looking up the selection
        // would find alpha and gamma and miss the clicked card. The clip passed in has to be used
        // itself.
        ghost.id = gone;
        const auto targets = menus->itemTargets(ghost, ids({ "alpha", "gamma" }) + QSet<QString> { gone });
        ASSERT_EQ(targets.size(), 1);
        EXPECT_EQ(targets.first().id, gone);
    }

    TEST_F(ItemMenuTest, PinboardRowsCheckOnlyWhenEveryTargetIsOnTheBoard)
    {
        const Board work = board("Work");
        const Board home = board("Home");
        // Both are on Work, alpha alone is on Home. For the pair, Work is thus checked and Home is
        // not, although one target is there.
        model->edits().pin({ clip("alpha").id, clip("beta").id }, work);
        model->edits().pin({ clip("alpha").id }, home);
        settle();
        const auto selection = ids({ "alpha", "beta" });
        auto groups = menus->itemMenuGroups(clip("alpha"), selection, nullptr);
        EXPECT_TRUE(entry(groups, "Work")->checked);
        EXPECT_FALSE(entry(groups, "Home")->checked);
        EXPECT_EQ(entry(groups, "Home")->dotColor, BoardPalette::color(home.color));

        choose(groups, "Home"); // pins both, also the one already there
        EXPECT_TRUE(clip("alpha").boardIDs.contains(home.id));
        EXPECT_TRUE(clip("beta").boardIDs.contains(home.id));
        choose(groups, "Work"); // was checked: takes both off
        EXPECT_FALSE(clip("alpha").boardIDs.contains(work.id));
        EXPECT_FALSE(clip("beta").boardIDs.contains(work.id));
    }

    TEST_F(ItemMenuTest, SavedAndTextShortcutRowsFollowAllTargets)
    {
        // Alpha is saved and has an abbreviation, beta has neither. This mixed pair tells "all
        // targets" from "some targets" in the rows below.
        model->edits().setSaved({ clip("alpha") }, true);
        const auto setting = model->shortcuts().setShortcut(QStringLiteral(";al"), { clip("alpha") });
        settle();
        // The future must be finished with an empty result, which stands for no error; without the
        // abbreviation the rows below would be checked on the wrong state.
        ASSERT_TRUE(setting.isFinished() && !setting.result());
        const auto selection = ids({ "alpha", "beta" });
        auto groups = menus->itemMenuGroups(clip("alpha"), selection, &host.content);
        // The saved row asks whether all are saved: beta is not, so it still offers to save. The
        // text shortcut rows ask whether at least one has an abbreviation: alpha has, so they
        // offer to change and to remove.
        EXPECT_EQ(titles(groups)[2],
            QStringList(
                { "Save for Later", "Change Text Shortcut for 2 Items" + kItemEllipsis, "Remove Text Shortcuts" }));
        // The column shows an abbreviation that the targets share; ";al" belongs to one of two, so
        // it stays empty.
        EXPECT_EQ(entry(groups, "Change Text Shortcut for 2 Items" + kItemEllipsis)->shortcut, QString());

        // The editor opens on a later turn, without a current abbreviation since only one item has it.
        entry(groups, "Change Text Shortcut for 2 Items" + kItemEllipsis)->action();
        EXPECT_FALSE(menus->shortcutEditor().popover()->isOpen());
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(menus->shortcutEditor().popover()->isOpen());
        EXPECT_EQ(menus->shortcutEditor().count(), 2);
        // The row said Change because one target has an abbreviation; the editor has no common one
        // to start from and says Add.
        EXPECT_EQ(menus->shortcutEditor().title()->text(), QStringLiteral("Add Text Shortcut for 2 Items"));
        menus->shortcutEditor().popover()->close();

        choose(groups, "Remove Text Shortcuts");
        EXPECT_FALSE(clip("alpha").abbreviation);
        choose(groups, "Save for Later"); // one was saved, one not: saves both
        EXPECT_TRUE(clip("alpha").saved);
        EXPECT_TRUE(clip("beta").saved);

        groups = menus->itemMenuGroups(clip("alpha"), selection, &host.content);
        EXPECT_EQ(
            titles(groups)[2], QStringList({ "Remove from Saved", "Add Text Shortcut for 2 Items" + kItemEllipsis }));
        EXPECT_EQ(entry(groups, "Remove from Saved")->symbol, QStringLiteral("bookmark.slash"));

        // A shared abbreviation shows in the shortcut column and starts the editor.
        model->shortcuts().setShortcut(QStringLiteral(";ab"), { clip("alpha"), clip("beta") });
        settle();
        // Beta alone, with an empty selection: it shows the ";ab" set on both clips in one call,
        // and the titles fall back to the singular.
        groups = menus->itemMenuGroups(clip("beta"), {}, &host.content);
        EXPECT_EQ(entry(groups, "Change Text Shortcut" + kItemEllipsis)->shortcut, QStringLiteral(";ab"));
        EXPECT_TRUE(entry(groups, "Remove Text Shortcut"));
    }

    TEST_F(ItemMenuTest, SaveRowCountsOnlyImagesAndVideos)
    {
        copyImage(Qt::red);
        copyVideo(QByteArray("not really a movie"));
        const Clip image = clip("Image");
        const Clip video = clip("Video");
        // Three items are selected but two can be saved to a file, so the title says 2, and the
        // save call gets those two without alpha.
        auto groups = menus->itemMenuGroups(image, ids({ "Image", "Video", "alpha" }), nullptr);
        ASSERT_TRUE(entry(groups, "Save 2 Items" + kItemEllipsis));
        choose(groups, "Save 2 Items" + kItemEllipsis);
        EXPECT_EQ(host.calls.last(),
            "save " + test::RecordingMenuHost::ids(menus->itemTargets(image, ids({ "Image", "Video" }))));

        EXPECT_TRUE(entry(menus->itemMenuGroups(video, {}, nullptr), "Save Video As" + kItemEllipsis));
        EXPECT_TRUE(entry(menus->itemMenuGroups(image, {}, nullptr), "Save Image As" + kItemEllipsis));
        copyImage(Qt::blue);
        QSet<QString> images;
        // Both pictures are picked by kind, since a look-up by title gives a single clip.
        for (const Clip& c : model->history().clips())
            if (c.kind == ClipKind::image)
                images.insert(c.id);
        ASSERT_EQ(images.size(), 2);
        // With nothing but images the row says Images; the image and video above made it say
        // Items.
        EXPECT_TRUE(entry(menus->itemMenuGroups(image, images, nullptr), "Save 2 Images" + kItemEllipsis));
        groups = menus->itemMenuGroups(clip("alpha"), ids({ "alpha", "beta" }), nullptr);
        // Save for Later starts with the same word and must stay, so it is exempt from the search
        // for file-saving rows.
        for (const auto& group : groups)
            for (const MenuEntry& e : group)
                EXPECT_FALSE(e.title.startsWith(QStringLiteral("Save ")) && e.title != QStringLiteral("Save for Later"))
                    << e.title.toStdString();
        // Neither images nor videos can be edited as text.
        EXPECT_FALSE(entry(menus->itemMenuGroups(image, {}, nullptr), "Edit Text" + kItemEllipsis));
    }

    TEST_F(ItemMenuTest, OpenRowsFollowTheOpeningRules)
    {
        test::TempDir files;
        QFile doc(files.filePath(QStringLiteral("doc.txt")));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("words");
        doc.close();
        QFile tool(files.filePath(QStringLiteral("tool.sh")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n");
        tool.close();
        // The folder is resolved first because the opener is expected to get the resolved path; a
        // temporary folder reached through a symbolic link would otherwise not compare equal.
        const auto url = [&](const QString& name) {
            return QUrl::fromLocalFile(QDir(files.path()).canonicalPath() + "/" + name).toString(QUrl::FullyEncoded);
        };
        const QString reveal = PlatformTexts::revealInFileManager();
        struct Case {
            ClipKind kind;
            QString text;
            QStringList rows; // the opening rows offered
        };
        // tool.sh is given no execute permission and still counts as a program: it may be shown in
        // its folder but not opened. The URL of doc.txt on a text item offers nothing, since the
        // kind decides first.
        const Case cases[] = {
            { ClipKind::link, QStringLiteral("https://example.com"), { QStringLiteral("Open Link") } },
            { ClipKind::link, QStringLiteral("javascript:alert(1)"), {} },
            { ClipKind::link, QStringLiteral("not a url"), {} },
            { ClipKind::file, url(QStringLiteral("doc.txt")), { QStringLiteral("Open"), reveal } },
            { ClipKind::file, url(QStringLiteral("tool.sh")), { reveal } },
            { ClipKind::file, url(QStringLiteral("missing.txt")), {} },
            { ClipKind::text, url(QStringLiteral("doc.txt")), {} },
        };
        for (const Case& c : cases) {
            Clip item = clip("alpha");
            item.kind = c.kind;
            item.preview = c.text;
            const auto groups = menus->itemMenuGroups(item, {}, nullptr);
            QStringList offered;
            for (const QString& title : { QStringLiteral("Open Link"), QStringLiteral("Open"), reveal })
                if (entry(groups, title))
                    offered.append(title);
            EXPECT_EQ(offered, c.rows) << c.text.toStdString();
        }

        Clip link = clip("alpha");
        link.kind = ClipKind::link;
        link.preview = QStringLiteral("https://example.com");
        // Opening goes through the host, while showing in the folder goes to the opener and then,
        // if that worked, tells the host to hide the shelf.
        choose(menus->itemMenuGroups(link, {}, nullptr), "Open Link");
        EXPECT_EQ(host.calls.last(), "open " + link.id);
        Clip script = clip("alpha");
        script.kind = ClipKind::file;
        script.preview = url(QStringLiteral("tool.sh"));
        choose(menus->itemMenuGroups(script, {}, nullptr), reveal);
        EXPECT_EQ(opener.revealed, QStringList { QDir(files.path()).canonicalPath() + "/tool.sh" });
        EXPECT_EQ(host.calls.last(), QStringLiteral("hide"));
        opener.accept = false; // the desktop could not show it: the shelf stays
        host.calls.clear();
        choose(menus->itemMenuGroups(script, {}, nullptr), reveal);
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_TRUE(opener.opened.isEmpty());
    }

    TEST_F(ItemMenuTest, RowsThatOpenAnotherPopoverRunOnALaterTurn)
    {
        const Clip alpha = clip("alpha");
        auto groups = menus->itemMenuGroups(alpha, {}, &host.content);
        entry(groups, "New Pinboard" + kItemEllipsis)->action();
        EXPECT_FALSE(menus->boardEditor().isOpen());
        scheduler.advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(menus->boardEditor().isOpen());
        // A blank name goes to the model, which names the pinboard; the item is pinned and the shelf told.
        menus->boardEditor().commitButton()->click();
        settle();
        EXPECT_TRUE(boardNames().contains(QStringLiteral("Untitled")));
        EXPECT_TRUE(clip("alpha").boardIDs.contains(board("Untitled").id));
        EXPECT_EQ(model->line().message(), QStringLiteral("Pinned to Untitled"));
        EXPECT_EQ(host.calls.last(), QStringLiteral("reload"));

        // "Edit Text…" shows the preview at once and switches editing on 0.15 s later.
        host.calls.clear();
        entry(groups, "Edit Text" + kItemEllipsis)->action();
        EXPECT_EQ(host.calls, QStringList { "preview " + alpha.id });
        // 149 ms and then 1 ms more pin the delay at 150 ms from both sides.
        scheduler.advance(std::chrono::milliseconds(149));
        EXPECT_EQ(host.calls.size(), 1);
        scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(host.calls.last(), QStringLiteral("editing on"));

        // Once the menus are gone their rows do nothing.
        host.calls.clear();
        // The entries are held by the test and outlive the menus, so their actions must notice
        // that the menus are gone instead of reaching into them.
        menus.reset();
        entry(groups, "Copy")->action();
        entry(groups, "Delete" + kItemEllipsis)->action();
        // 200 ms is more than the 150 ms used above, so a late call would have shown up by now.
        scheduler.advance(std::chrono::milliseconds(200));
        EXPECT_TRUE(host.calls.isEmpty());
    }

    TEST_F(ItemMenuTest, AskingAgainClosesTheMenuWhicheverCardAsks)
    {
        menus->showItemMenu(clip("alpha"), {}, &host.content);
        ASSERT_TRUE(isOpen(menus->itemMenu()));
        EXPECT_EQ(shownRows(menus->itemMenu()).first(), QStringLiteral("Copy"));
        // While a menu is open a request means close, even from another card; beta's own menu
        // needs one more request, the third call here.
        menus->showItemMenu(clip("beta"), {}, &host.content);
        EXPECT_FALSE(menus->itemMenu().panel().isOpen());
        menus->showItemMenu(clip("beta"), {}, &host.content);
        EXPECT_TRUE(isOpen(menus->itemMenu()));
    }

} // namespace
} // namespace velmo
