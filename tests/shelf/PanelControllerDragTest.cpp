// The shelf's side of dragging a card out and of saving to disk, on the real controller and history.
#include "../app/PasteImages.h"
#include "ShelfFixture.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/CardStrip.h"
#include "shelf/DragContent.h"
#include "shelf/SaveToDisk.h"
#include "support/FakeFileChoosers.h"
#include "support/FakeWindowStack.h"

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

class PanelControllerDrag : public ShelfFixture {
protected:
    // Builds the controller on fakes and shows it with three cards. Tests call it first, since
    // dragFirstCard() needs a shelf with a laid-out first cell.
    PanelController& open()
    {
        // Set before the model and the controller exist, so that they find the test's own folder
        // when they look it up.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        make();
        PanelController::Services services { *model, scheduler, front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = &trust;
        services.windows = &windows;
        services.applicationInfo = &info;
        // One fake stands in for both choosers, so requests of both kinds land in one list and are
        // told apart by their folder flag.
        services.saveChooser = &choosers;
        services.folderChooser = &choosers;
        shelf = std::make_unique<PanelController>(services);
        // Stored and loaded before the shelf is shown, so the cards are there from the start.
        ids = add(3);
        refresh();
        shelf->show(false);
        settle();
        run();
        return *shelf;
    }

    // Presses on the first card and drags it out of the shelf to a point far away; `end` decides the drop.
    CardView* dragFirstCard(std::function<Qt::DropAction(QDrag*)> end)
    {
        ClipCell* cell = shelf->collection()->cellForIndex(0);
        EXPECT_NE(cell, nullptr);
        CardView* card = cell->card();
        // Takes the place of the real drag loop, which would wait for a pointer. The callback runs
        // inside maybeStartDrag(), so its results are ready when this helper returns.
        card->runDrag = std::move(end);
        // From x = 20 to x = 60 is a move of 40 pixels, and the check below confirms that it is
        // enough to begin a drag.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(card->maybeStartDrag(QPointF(60, 20)));
        return card;
    }

    FakeWindowStack windows;
    FakeFileChoosers choosers;
    QStringList ids;
};

TEST_F(PanelControllerDrag, AcceptedDropHidesTheShelfAndActivatesTheTarget)
{
    PanelController& panel = open();
    const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 77 };
    // The window reaches 100000 pixels to the left of and above the origin, so the drop point
    // (-5000, -5000) falls on it.
    windows.windows = { { QRect(-100000, -100000, 200000, 200000), { 5, editor } } };
    QString carried;
    dragFirstCard([&](QDrag* drag) {
        // The drag state has to be checked in here, because both flags are false again once the
        // drag is over.
        EXPECT_TRUE(panel.draggingCards());
        EXPECT_EQ(panel.dragCount(), 1);
        // Copied out now, as the QDrag and its data need not outlive the callback.
        carried = QString::fromUtf8(drag->mimeData()->data(QString::fromLatin1(clipIdsMimeType)));
        // Reports the pointer far outside the shelf. This is what makes the drop count as going
        // out; the next test leaves it out and the shelf stays.
        panel.collection()->cellForIndex(0)->card()->onDragMoved(QPoint(-5000, -5000));
        EXPECT_TRUE(panel.draggingOut());
        return Qt::CopyAction;
    });
    EXPECT_EQ(carried, panel.renderedClips().first().id);
    EXPECT_FALSE(panel.isVisible());
    // An assertion rather than an expectation, since first() on an empty list is not allowed.
    ASSERT_EQ(windows.activated.size(), 1);
    EXPECT_EQ(windows.activated.first().id, 5u);
    EXPECT_FALSE(panel.draggingOut());
    EXPECT_FALSE(panel.draggingCards());
}

// An accepted drop alone neither hides the shelf nor activates a window. The card that was pressed
// is still the whole selection afterwards.
TEST_F(PanelControllerDrag, ADropBackOnTheShelfChangesNothing)
{
    PanelController& panel = open();
    dragFirstCard([](QDrag*) { return Qt::CopyAction; }); // never left the shelf: one of its own buttons took it
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(windows.activated.isEmpty());
    EXPECT_EQ(panel.selectedIDs(), QSet<QString> { panel.renderedClips().first().id });
}

TEST_F(PanelControllerDrag, SaveAsksWhereAndReportsTheFile)
{
    PanelController& panel = open();
    const QString picId = storeValue(store->insert(
        picture(pngOf(5, 5)), QStringLiteral("Shots"), QStringLiteral("org.example.Shots"), start.addSecs(100)));
    refresh();
    Clip pic;
    // Found by its id, so the test doesn't depend on where the picture stands in the list.
    for (const Clip& clip : model->clips())
        if (clip.id == picId)
            pic = clip;
    // Listens before the save starts, so the signal can't be missed.
    QSignalSpy saved(&panel, &PanelController::filesSaved);
    panel.saveToDisk({ pic });
    // The chooser is asked some time after the call returns, and by then the shelf has hidden
    // itself.
    waitUntil([&] { return !choosers.requests.isEmpty(); });
    EXPECT_FALSE(panel.isVisible());
    ASSERT_EQ(choosers.requests.size(), 1);
    // A single item asks for a file name, not for a folder.
    EXPECT_FALSE(choosers.requests.first().folder);
    choosers.answer(dir.filePath(QStringLiteral("saved.png")));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().first().value<QList<QUrl>>(),
        QList<QUrl> { QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved.png"))) });

    // Nothing that exports: the line says so and no chooser opens.
    panel.saveToDisk({ model->clips().last() });
    // Waiting for the message first means the save has reached its outcome before the list is
    // checked. That list is empty only because answer() took the earlier request out of it.
    waitUntil([&] { return model->message() == SaveToDisk::nothingToSave(); });
    EXPECT_TRUE(choosers.requests.isEmpty());
}

} // namespace
