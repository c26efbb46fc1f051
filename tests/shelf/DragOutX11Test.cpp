// A card dragged out of the real shelf (the controller on a real model and history file, with the X11 services
// the program uses) on a real X server with a real window manager (openbox), driven by real pointer motion
// (xdotool), onto small foreign applications with the window classes of a browser, a text editor and a file
// manager.
#include "DropTargetApp.h"
#include "ShelfX11Fixture.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/ShelfState.h"
#include "shelf/drag/DragOut.h"
#include "shelf/drag/ShelfDragArea.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/strip/CardStrip.h"
#include "shelf/window/ShelfWindow.h"
#include "support/PasteImages.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class DragOutX11 : public ShelfX11Fixture {
protected:
    void SetUp() override
    {
        ShelfX11Fixture::SetUp();
        if (panel)
            QObject::connect(panel.get(), &Shelf::textDropped, [this](const QString& text) { dropped.append(text); });
    }

    CardView* card(const QString& id)
    {
        const QList<Clip>& listed = panel->state().renderedClips();
        for (int i = 0; i < listed.size(); ++i)
            if (listed.at(i).id == id)
                if (ClipCell* cell = panel->collection()->cellForIndex(i))
                    return cell->card();
        ADD_FAILURE() << "no card for the item";
        return nullptr;
    }

    // Presses on the item's card, moves in steps to `to` and lets go there once `target` has seen the drag and
    // answered it; `escape` holds Escape down as the button is released. Returns once the drag has ended.
    void dragTo(DropTargetApp& target, const QString& id, QPoint to, bool escape = false)
    {
        CardView* view = card(id);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(target.dragOnto(view->mapToGlobal(view->rect().center()), to, escape))
            << "the target never saw the drag come over it: " << target.lines().join(u'\n').toStdString();
        // A drag that started keeps its count of cards after it ended.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return panel->drag().dragOut().dragCount() > 0 && !panel->state().draggingCards(); }, 5000))
            << "the drag never started or never ended";
    }

    // The shelf came back after the drag: shown, opaque and taking the pointer again.
    void expectShelfBack()
    {
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->window()->windowOpacity() > 0.99; }, 3000));
        EXPECT_FALSE(panel->window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_FALSE(panel->drag().draggingOut());
        EXPECT_FALSE(panel->state().draggingCards());
    }

    // The shelf, shown again if the drag hid it, answers a click on a card, the arrow keys and Return.
    void expectShelfTakesInput(const QStringList& newestFirst)
    {
        if (!panel->isVisible())
            open();
        // Active for Qt and for the window manager alike (the window the X server gives the keys to).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return panel->window()->isActiveWindow()
                    && front->activeWindow() == FrontApplication::WindowId(panel->window()->winId());
            },
            5000))
            << "the shelf has the keyboard; the active window is \"" << activeWindowName().toStdString() << '"';
        CardView* second = card(newestFirst.at(1));
        ASSERT_NE(second, nullptr);
        const QPoint at = second->mapToGlobal(second->rect().center());
        ASSERT_TRUE(
            xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.2", "click", "1" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->state().focusID() == newestFirst.at(1); }, 5000))
            << "a click on a card selects it";
        ASSERT_TRUE(xdotool({ "key", "Right" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->state().focusID() == newestFirst.at(2); }, 5000))
            << "Right moves the focus to the next card; the active window is \"" << activeWindowName().toStdString()
            << "\", Qt's focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        ASSERT_TRUE(xdotool({ "key", "Return" }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000)) << "Return copies and hides";
        EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("third"); }, 5000));
    }

    static QString activeWindowName()
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), { QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") });
        x.waitForFinished(3000);
        return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    }

    static QString clipboardText() { return QString::fromUtf8(clipboard()); }

    QStringList dropped;
};

// Targets sit above the shelf, which lies along the bottom of the 1280 x 800 screen.
const QRect targetFrame(700, 60, 400, 300);
const QPoint overTarget(900, 200);

TEST_F(DragOutX11, AcceptedDropHidesTheShelfActivatesTheTargetAndLeavesTheTextOnTheClipboard)
{
    const QString pic = item(picture(pastePng(40, 30)));
    item(text("a caption"));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("accept"), targetFrame);
    open();
    panel->selection().selectAll();
    dragTo(editor, pic, overTarget);
    const auto drop = editor.waitFor("drop ");
    ASSERT_TRUE(drop) << editor.lines().join(u'\n').toStdString();
    EXPECT_EQ(*drop, QStringLiteral("drop a caption|1")) << "the text and the picture's file";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return front->frontmost() && front->frontmost()->pid == editor.pid(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("a caption"); }, 5000));
    EXPECT_EQ(dropped, QStringList { QStringLiteral("a caption") });
    EXPECT_TRUE(editor.lines().filter(QStringLiteral("paste ")).isEmpty()) << "an editor is not pasted into";
}

TEST_F(DragOutX11, ABrowserThatDeclinesGetsAPasteAndEscapeGivesNone)
{
    const QString id = item(text("pasted instead"));
    DropTargetApp browser(QStringLiteral("firefox"), QStringLiteral("decline"), targetFrame);
    open();
    dragTo(browser, id, overTarget, true);
    expectShelfBack();

    dragTo(browser, id, overTarget);
    const auto paste = browser.waitFor("paste ");
    ASSERT_TRUE(paste) << browser.lines().join(u'\n').toStdString();
    EXPECT_EQ(*paste, QStringLiteral("paste pasted instead"));
    EXPECT_EQ(browser.lines().filter(QStringLiteral("paste ")).size(), 1) << "Escape pasted nothing";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(DragOutX11, ATargetThatDeclinesAndIsNoBrowserGetsNothingAndTheShelfReturns)
{
    const QString id = item(text("stays put"));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("decline"), targetFrame);
    open();
    QSignalSpy pasteAsked(&panel->drag(), &ShelfDragArea::pasteRequested);
    dragTo(editor, id, overTarget);
    ASSERT_TRUE(editor.waitFor("enter "));
    // The end of the drop either asks for a paste or brings the shelf back, never both: with the shelf back, no
    // paste was asked for, so none can reach the editor later.
    expectShelfBack();
    EXPECT_EQ(pasteAsked.count(), 0);
    EXPECT_TRUE(editor.lines().filter(QStringLiteral("paste ")).isEmpty());
}

TEST_F(DragOutX11, TheFileManagerIsNotOfferedTheText)
{
    item(picture(pastePng(20, 20)));
    const QString note = item(text("stays behind"));
    QProcess owner;
    owner.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-quiet", "-i" });
    owner.write("before the drag");
    owner.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == QStringLiteral("before the drag"); }, 5000));
    DropTargetApp files(QStringLiteral("Nautilus"), QStringLiteral("accept"), targetFrame);
    open();
    panel->selection().selectAll();
    dragTo(files, note, overTarget);
    const auto drop = files.waitFor("drop ");
    ASSERT_TRUE(drop) << files.lines().join(u'\n').toStdString();
    EXPECT_EQ(*drop, QStringLiteral("drop stays behind|1"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("before the drag"));
    owner.kill();
    owner.waitForFinished(3000);
}

TEST_F(DragOutX11, AfterEveryEndOfADragTheShelfTakesClicksAndKeysAgain)
{
    struct Case {
        const char* name;
        const char* mode; // how the target answers
        bool escape; // the user cancels as the button is released
    };
    const Case cases[] = {
        { "accepted by an editor", "accept", false },
        { "refused by an editor", "decline", false },
        { "cancelled with Escape", "decline", true },
    };
    const QString third = item(text("third"));
    const QString second = item(text("second"));
    const QString first = item(text("first"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropTargetApp editor(QStringLiteral("Gedit"), QString::fromLatin1(c.mode), targetFrame);
        open();
        dragTo(editor, first, overTarget, c.escape);
        if (QLatin1String(c.mode) == QLatin1String("accept")) {
            ASSERT_TRUE(editor.waitFor("drop ")) << editor.lines().join(u'\n').toStdString();
            // The accepted drop hands the keyboard to the target; the user opens the shelf after that.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return front->frontmost() && front->frontmost()->pid == editor.pid(); }, 5000));
        } else
            ASSERT_TRUE(editor.waitFor("enter ")) << editor.lines().join(u'\n').toStdString();
        expectShelfTakesInput({ first, second, third });
    }
}

} // namespace
