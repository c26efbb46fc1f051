// The bubble opened from a real shelf on a real X server with openbox: Space on the focused card shows it
// beside the card and above the shelf, the arrow keys take it along, Escape closes it with the focus left in
// the shelf, and "Edit Text…" with typing and Save Changes writes the history and the card.
#include "PreviewFixture.h"
#include "app/HistoryList.h"
#include "cards/ClipCell.h"
#include "platform/x11/X11WindowStates.h"
#include "preview/PreviewBubble.h"
#include "shelf/CardStrip.h"
#include "shelf/PanelController.h"
#include "shelf/ShelfCommands.h"
#include "shelf/ShelfMenus.h"
#include "shelf/ShelfPreviewArea.h"
#include "shelf/ShelfState.h"
#include "shelf/VelmoPanel.h"
#include "support/FakeCardLoads.h"
#include "support/SuiteWindowManager.h"
#include "theme/VelmoButton.h"

#include <QProcess>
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
        if (!s_wm)
            GTEST_SKIP() << "openbox is not installed";
        PreviewFixture::SetUp();
        bubble.reset();
        shelf.reset();
        for (int i = 0; i < 5; ++i)
            storeValue(store->insert(plainText(QStringLiteral("item %1").arg(i)), QStringLiteral("Editor"),
                QStringLiteral("org.example.Editor"), start.addSecs(i)));
        PanelController::Services services { *model, scheduler, front, loads, x11States };
        services.makePreview = [this] {
            PreviewBubble::Services b { *model, scheduler };
            auto made = std::make_unique<PreviewBubble>(b);
            shown = made.get();
            return made;
        };
        panel = std::make_unique<PanelController>(services);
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
    std::unique_ptr<PanelController> panel;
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
    // Beside the card, above the shelf, and the shelf keeps the focus.
    const QRect shelfFrame = panel->window()->frameGeometry();
    const QRect bubbleFrame = shown->panel()->frameGeometry();
    EXPECT_LE(bubbleFrame.bottom(), shelfFrame.top());
    EXPECT_TRUE(panel->window()->isActiveWindow());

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
    EXPECT_TRUE(panel->window()->isActiveWindow());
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
