// The bubble opened from a real shelf on a real X server with openbox: Space on the focused card shows it
// beside the card and above the shelf, the arrow keys take it along, Escape closes it with the focus left in
// the shelf, and "Edit Text…" with typing and Save Changes writes the history and the card.
#include "PreviewFixture.h"
#include "app/model/HistoryList.h"
#include "cards/ClipCell.h"
#include "platform/x11/X11WindowStates.h"
#include "preview/PreviewBubble.h"
#include "shelf/ShelfCommands.h"
#include "shelf/ShelfController.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/menus/ShelfMenus.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/window/ShelfWindow.h"
#include "support/FakeCardLoads.h"
#include "support/RequiredTool.h"
#include "support/SuiteWindowManager.h"
#include "theme/AnchoredPanel.h"
#include "theme/MenuContent.h"
#include "theme/MenuPopover.h"
#include "theme/VelmoButton.h"

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

namespace velmo::test {

namespace {
    void previewShelfKey(const QString& key)
    {
        // xdotool has sent the key when it returns; callers wait for what it does.
        QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), key });
    }

    const MenuEntry* previewShelfEntry(const QList<QList<MenuEntry>>& groups, const QString& title)
    {
        for (const auto& group : groups)
            for (const MenuEntry& e : group)
                if (e.title == title)
                    return &e;
        return nullptr;
    }
} // namespace

class PreviewShelfX11Test : public PreviewFixture {
protected:
    static void SetUpTestSuite() { s_wm = startSuiteWindowManager(); }
    static void TearDownTestSuite() { stopSuiteWindowManager(s_wm); }
    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(s_wm, "openbox");
        PreviewFixture::SetUp();
        bubble.reset();
        shelf.reset();
        for (int i = 0; i < 5; ++i)
            storeValue(store->insert(plainText(QStringLiteral("item %1").arg(i)), QStringLiteral("Editor"),
                QStringLiteral("org.example.Editor"), start.addSecs(i)));
        ShelfController::Services services { *model, scheduler, front, loads, x11States };
        services.makePreview = [this] {
            PreviewBubble::Services b { *model, scheduler };
            auto made = std::make_unique<PreviewBubble>(b);
            shown = made.get();
            return made;
        };
        panel = std::make_unique<ShelfController>(services);
        model->history().refresh(false, true);
        settle();
        panel->show(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));
        // The cards are laid out: the keys have something to move over.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return panel->collection()->cellForIndex(0) != nullptr;
            },
            5000));
    }
    void TearDown() override
    {
        panel.reset();
        PreviewFixture::TearDown();
    }
    QString focusedId() const { return panel->state().selection().focusId; }

    static inline QProcess* s_wm = nullptr;
    X11WindowStates x11States;
    FakeCardLoads loads;
    std::unique_ptr<ShelfController> panel;
    PreviewBubble* shown = nullptr;
};

TEST_F(PreviewShelfX11Test, SpaceArrowsAndEscape)
{
    const QString before = focusedId();
    previewShelfKey(QStringLiteral("Right")); // a card takes the focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focusedId().isEmpty() && focusedId() != before; }, 3000))
        << "focus before: " << before.toStdString();
    const QString first = focusedId();
    previewShelfKey(QStringLiteral("space"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && shown->isVisible(); }, 3000));
    EXPECT_EQ(shown->clip()->id, first);
    // Beside the card, above the shelf; opened from the keyboard, it takes the keyboard.
    const QRect shelfFrame = panel->window()->frameGeometry();
    const QRect bubbleFrame = shown->panel()->frameGeometry();
    EXPECT_LE(bubbleFrame.bottom(), shelfFrame.top());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->isActive(); }, 3000));

    previewShelfKey(QStringLiteral("Right"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedId() != first; }, 3000));
    const QString second = focusedId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->clip() && shown->clip()->id == second; }, 3000));
    // The move runs its course.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->panel()->geometry() == shown->frame(); }, 3000));
    EXPECT_NE(shown->panel()->frameGeometry().center().x(), bubbleFrame.center().x());

    previewShelfKey(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isClosing() || !shown->isVisible(); }, 3000));
    scheduler.advance(PreviewBubble::closeDuration);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 3000));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->window()->isActiveWindow(); }, 3000)) << "the shelf has it back";
}

// By keys alone: Space opens the bubble with the keyboard in its long text, which Page Down and Down scroll;
// Tab reaches its buttons and Return presses the one it is on (Save for later); Escape closes the bubble and
// the shelf has the keyboard again. Shift+F10 opens the card's menu, whose rows Down and Return reach: "Edit
// Text…" edits in the bubble.
TEST_F(PreviewShelfX11Test, TheBubbleAndTheCardsMenuByKeysAlone)
{
    QString longText;
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("line %1 of a long note\n").arg(i);
    storeValue(store->insert(
        plainText(longText), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), start.addSecs(100)));
    model->history().refresh(false, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            const ClipCell* cell = panel->collection()->cellForIndex(0);
            return cell && cell->clip() && cell->clip()->preview.startsWith(QStringLiteral("line 0"));
        },
        5000));
    const QString longId = model->history().clips().first().id;
    panel->selection().selectOnly(longId, true);
    ASSERT_EQ(focusedId(), longId);

    previewShelfKey(QStringLiteral("space"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && shown->isVisible() && shown->isActive(); }, 3000));
    settleBubble();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->textView() && shown->textView()->hasFocus(); }, 3000));
    QScrollBar* bar = shown->textView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the text is longer than the bubble";
    const int top = bar->value();
    previewShelfKey(QStringLiteral("Next")); // Page Down
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > top; }, 3000)) << "Page Down scrolls the text";
    const int paged = bar->value();
    for (int i = 0; i < 40 && bar->value() == paged; ++i) {
        previewShelfKey(QStringLiteral("Down"));
        QTest::qWait(20);
    }
    EXPECT_GT(bar->value(), paged) << "Down scrolls on";
    EXPECT_EQ(focusedId(), longId) << "the keys stayed in the bubble";

    // Tab walks the buttons up to "Save for later"; Return saves the item.
    VelmoButton* save = shown->content()->findChild<VelmoButton*>(QStringLiteral("bubbleSave"));
    ASSERT_NE(save, nullptr);
    for (int i = 0; i < 12 && QApplication::focusWidget() != save; ++i) {
        previewShelfKey(QStringLiteral("Tab"));
        QTest::qWait(20);
    }
    ASSERT_EQ(QApplication::focusWidget(), save);
    EXPECT_TRUE(shown->isVisible()) << "Tab stayed in the bubble";
    previewShelfKey(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return save->isSelected();
        },
        3000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return model->history().clips().first().saved;
        },
        5000));
    EXPECT_TRUE(shown->isVisible()) << "Return pressed the button, it did not paste";

    previewShelfKey(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            scheduler.advance(PreviewBubble::closeDuration);
            return !shown->isVisible();
        },
        3000))
        << "open popovers: " << AnchoredPanel::openCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->window()->isActiveWindow(); }, 3000)) << "the shelf has it back";
    EXPECT_TRUE(panel->collection()->hasFocus());

    // Shift+F10: the card's menu, on its first row; Down to "Edit Text…", Return edits.
    previewShelfKey(QStringLiteral("shift+F10"));
    MenuPopover* menu = &panel->commands().menus().itemMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->panel().isOpen() && menu->content(); }, 3000));
    ASSERT_EQ(menu->content()->selectedIndex(), 0);
    int edit = -1;
    for (int i = 0; i < menu->content()->rows().size(); ++i)
        if (menu->content()->rows().at(i)->text() == QStringLiteral("Edit Text…"))
            edit = i;
    ASSERT_GE(edit, 0);
    for (int i = 0; i < 20 && menu->content()->selectedIndex() != edit; ++i) {
        previewShelfKey(QStringLiteral("Down"));
        QTest::qWait(20);
    }
    ASSERT_EQ(menu->content()->selectedIndex(), edit);
    previewShelfKey(QStringLiteral("Return"));
    scheduler.advance(std::chrono::milliseconds(200)); // editing starts 0.15 s after the preview
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            scheduler.advance(std::chrono::milliseconds(50));
            return shown->isVisible() && shown->isEditing() && shown->isActive();
        },
        5000));
}

TEST_F(PreviewShelfX11Test, EditTextTypingAndSaveChangesWriteTheHistoryAndTheCard)
{
    const Clip item = model->history().clips().first();
    const auto groups = panel->commands().menus().itemMenuGroups(item, {}, nullptr);
    const MenuEntry* edit = previewShelfEntry(groups, QStringLiteral("Edit Text…"));
    ASSERT_TRUE(edit);
    edit->action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown && shown->isVisible(); }, 3000));
    scheduler.advance(std::chrono::milliseconds(200)); // editing starts 0.15 s after the preview
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return shown->isEditing() && shown->isActive();
        },
        5000));
    QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral(" edited") });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown->textView()->toPlainText() == item.preview + QStringLiteral(" edited"); }, 3000));
    VelmoButton* save = shown->content()->findChild<VelmoButton*>(QStringLiteral("bubbleSaveChanges"));
    ASSERT_TRUE(save && save->isVisible());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return !shown->isEditing();
        },
        5000));
    EXPECT_TRUE(storedTexts().contains(item.preview + QStringLiteral(" edited")));
    // The card shows the new text.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            const ClipCell* cell = panel->collection()->cellForIndex(0);
            return cell && cell->clip() && cell->clip()->preview == item.preview + QStringLiteral(" edited");
        },
        5000));
}

} // namespace velmo::test
