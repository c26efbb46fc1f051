// The shelf's side of dragging a card out and of saving to disk, on the real controller and history.
#include "ShelfFixture.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "platform/FutureReply.h"
#include "shelf/drag/DragContent.h"
#include "shelf/drag/SaveToDisk.h"
#include "shelf/header/ShelfHeader.h"
#include "shelf/header/ShelfTabs.h"
#include "shelf/strip/CardStrip.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeFileChoosers.h"
#include "support/FakeWindowStack.h"
#include "support/PasteImages.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace velmo;
using namespace velmo::test;

namespace {

class ShelfControllerDrag : public ShelfFixture {
protected:
    // A small picture copied from a screenshot tool, stored and loaded into the model's list.
    Clip storedPicture()
    {
        const QString id = storeValue(store->insert(
            picture(pastePng(5, 5)), QStringLiteral("Shots"), QStringLiteral("org.example.Shots"), start.addSecs(100)));
        refresh();
        for (const Clip& clip : model->history().clips())
            if (clip.id == id)
                return clip;
        ADD_FAILURE() << "the stored picture is not in the list";
        return {};
    }
    ShelfController& open()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        defaults.setValue(QStringLiteral("captureEnabled"), true);
        make();
        ShelfController::Services services { *model, scheduler, front, loads, windowStates };
        services.directPaste = direct.get();
        services.trust = &trust;
        services.windows = &windows;
        services.applicationInfo = &info;
        services.saveChooser = &choosers;
        services.folderChooser = &choosers;
        shelf = std::make_unique<ShelfController>(services);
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
        card->runDrag = std::move(end);
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(card->maybeStartDrag(QPointF(60, 20)));
        return card;
    }

    // A new pinboard, with its tab on the shelf.
    std::pair<Board, VelmoButton*> pinboard(const QString& name)
    {
        std::optional<Board> made;
        whenReady(model->edits().createBoard(name, 0, {}), model.get(), [&](const Board& created) { made = created; });
        waitUntil([&] { return made.has_value(); });
        refresh();
        run();
        VelmoButton* tab = made ? shelf->header()->tabs().boardButton(made->id) : nullptr;
        EXPECT_NE(tab, nullptr);
        return { made.value_or(Board {}), tab };
    }
    int pinned(const Board& target)
    {
        settle();
        return model->history().counts().boards.value(target.id);
    }

    FakeWindowStack windows;
    FakeFileChoosers choosers;
    QStringList ids;
};

TEST_F(ShelfControllerDrag, AcceptedDropHidesTheShelfAndActivatesTheTarget)
{
    ShelfController& panel = open();
    const RunningApplication editor { QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 77 };
    windows.windows = { { QRect(-100000, -100000, 200000, 200000), { 5, editor } } };
    QString carried;
    dragFirstCard([&](QDrag* drag) {
        EXPECT_TRUE(panel.state().draggingCards());
        EXPECT_EQ(panel.drag().dragOut().dragCount(), 1);
        carried = QString::fromUtf8(drag->mimeData()->data(QString::fromLatin1(clipIdsMimeType)));
        Q_EMIT panel.collection()->cellForIndex(0)->card()->dragMoved(QPoint(-5000, -5000));
        EXPECT_TRUE(panel.drag().draggingOut());
        return Qt::CopyAction;
    });
    EXPECT_EQ(carried, panel.state().renderedClips().first().id);
    EXPECT_FALSE(panel.isVisible());
    ASSERT_EQ(windows.activated.size(), 1);
    EXPECT_EQ(windows.activated.first().id, 5u);
    EXPECT_FALSE(panel.drag().draggingOut());
    EXPECT_FALSE(panel.state().draggingCards());
}

TEST_F(ShelfControllerDrag, ADropBackOnTheShelfChangesNothing)
{
    ShelfController& panel = open();
    dragFirstCard([](QDrag*) { return Qt::CopyAction; }); // never left the shelf: one of its own buttons took it
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(windows.activated.isEmpty());
    EXPECT_EQ(panel.state().selectedIDs(), QSet<QString> { panel.state().renderedClips().first().id });
}

TEST_F(ShelfControllerDrag, ACardDroppedOnAPinboardTabIsPinnedAndTheShelfStays)
{
    ShelfController& panel = open();
    const auto [launch, tab] = pinboard(QStringLiteral("Launch"));
    ASSERT_NE(tab, nullptr);
    bool took = false;
    dragFirstCard([&](QDrag* drag) {
        took = tab->performDrop(drag->mimeData()->data(QString::fromLatin1(clipIdsMimeType)), true);
        return took ? Qt::CopyAction : Qt::IgnoreAction;
    });
    EXPECT_TRUE(took);
    EXPECT_EQ(model->line().message(), QStringLiteral("Pinned to Launch"));
    EXPECT_EQ(pinned(launch), 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(windows.activated.isEmpty());
}

// Whatever arrives under the item-id type, only ids of this process's own drag that name listed items are
// pinned, each once; anything else is refused and leaves the history and the status line as they were.
TEST_F(ShelfControllerDrag, APinboardTabTakesOnlyListedIdsOfThisProcesssDrag)
{
    open();
    const QString a = ids.at(0), b = ids.at(1);
    const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    static const char garbage[] = "\xff\xfe\x00';DROP TABLE clips;--\n../../etc/passwd";
    struct Case {
        const char* name;
        QByteArray payload;
        bool fromThisProcess;
        int pinned; // 0: refused
        const char* message; // %1 the pinboard's name; empty: none
    };
    const Case cases[] = {
        { "two ids of this process", (a + u'\n' + b).toUtf8(), true, 2, "Pinned 2 items to %1" },
        { "duplicates and blank lines", (a + QStringLiteral("\n\n") + a.toLower() + u'\n' + a + u'\n').toUtf8(), true,
            1, "Pinned to %1" },
        { "the good ids of a mixed list", (unknown + u'\n' + a + QStringLiteral("\nnot-an-id\n")).toUtf8(), true, 1,
            "Pinned to %1" },
        { "another process's drag", (a + u'\n' + b).toUtf8(), false, 0, "" },
        { "garbage", QByteArray(garbage, sizeof garbage - 1), true, 0, "" },
        { "ids not of the stored form", "1\nitem0\n{" + a.toUtf8() + "}\n" + a.left(35).toUtf8(), true, 0, "" },
        { "a UUID of no item", unknown.toUtf8(), true, 0, "" },
        { "nothing", QByteArray(), true, 0, "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [made, tab] = pinboard(QStringLiteral("Board %1").arg(++n));
        ASSERT_NE(tab, nullptr);
        model->line().setMessage(QString());
        EXPECT_EQ(tab->performDrop(c.payload, c.fromThisProcess), c.pinned > 0);
        EXPECT_EQ(model->line().message(), *c.message ? QString::fromUtf8(c.message).arg(made.name) : QString());
        EXPECT_EQ(pinned(made), c.pinned);
    }
    // Nothing refused reached the history: three items, the pins of the first three cases only.
    refresh();
    ASSERT_EQ(model->history().clips().size(), 3);
    for (const Clip& clip : model->history().clips())
        EXPECT_EQ(clip.boardIDs.size(), clip.id == a ? 3 : clip.id == b ? 1 : 0) << clip.title.toStdString();
}

TEST_F(ShelfControllerDrag, SaveAsksWhereAndReportsTheFile)
{
    ShelfController& panel = open();
    const Clip pic = storedPicture();
    QSignalSpy saved(&panel, &ShelfController::filesSaved);
    panel.drag().saveToDisk({ pic });
    waitUntil([&] { return !choosers.requests.isEmpty(); });
    EXPECT_FALSE(panel.isVisible());
    ASSERT_EQ(choosers.requests.size(), 1);
    EXPECT_FALSE(choosers.requests.first().folder);
    choosers.answer(dir.filePath(QStringLiteral("saved.png")));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().first().value<QList<QUrl>>(),
        QList<QUrl> { QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved.png"))) });

    // Nothing that exports: the line says so and no chooser opens.
    panel.drag().saveToDisk({ model->history().clips().last() });
    waitUntil([&] { return model->line().message() == SaveToDisk::nothingToSave(); });
    EXPECT_TRUE(choosers.requests.isEmpty());
}

// Without a compositing manager translucent pixels show black: the shelf's window is cut to its rounded
// outline and the drag picture has no half-transparent pixels (the platform cuts the drag window to its
// opaque part). With a compositor both stay as drawn.
TEST_F(ShelfControllerDrag, WithoutACompositorTheShelfAndTheDragPictureAreCutToTheirShape)
{
    FakeDesktopAppearance desktop;
    desktop.setReduceTransparency(true);
    desktop.setCompositing(false);
    VelmoTheme::setDesktop(&desktop);
    ShelfController& panel = open();
    const QRegion mask = panel.window()->mask();
    const QRect frame = panel.window()->rect();
    EXPECT_TRUE(mask.contains(frame.center()));
    for (const QPoint corner : { frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight() })
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();

    const auto alphas = [&] {
        QSet<int> seen;
        dragFirstCard([&](QDrag* drag) {
            const QImage picture = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    seen.insert(qAlpha(picture.pixel(x, y)));
            return Qt::IgnoreAction;
        });
        run();
        return seen;
    };
    EXPECT_EQ(alphas(), (QSet<int> { 0, 255 }));

    desktop.setCompositing(true);
    desktop.setReduceTransparency(false);
    EXPECT_TRUE(panel.window()->mask().isEmpty());
    EXPECT_GT(alphas().size(), 2) << "the soft edges stay";
    shelf.reset();
    VelmoTheme::setDesktop(nullptr);
}

// A home without a Desktop folder: the chooser opens in a folder that is there, and a write that fails says so
// at once, whole, besides leaving the line for the shelf.
TEST_F(ShelfControllerDrag, SaveStartsInAFolderThatExistsAndSaysAFailureAtOnce)
{
    ShelfController& panel = open();
    const Clip pic = storedPicture();

    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        QStringList folders; // made in the home
        QByteArray userDirs; // the XDG folder list, when there is one
        QString expected; // relative to the home
    };
    const Case cases[] = {
        { "the listed desktop", { "Schreibtisch", "Pictures" }, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
            "Schreibtisch" },
        { "no Desktop: Pictures", { "Pictures", "Documents" }, {}, "Pictures" },
        { "listed desktop missing: Documents", { "Documents" }, "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", "Documents" },
        { "bare home", {}, {}, "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = dir.filePath(QStringLiteral("home%1").arg(n++));
        QDir().mkpath(home + QStringLiteral("/.config"));
        for (const QString& folder : c.folders)
            QDir(home).mkpath(folder);
        if (!c.userDirs.isEmpty()) {
            QFile list(home + QStringLiteral("/.config/user-dirs.dirs"));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(c.userDirs);
        }
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        panel.drag().saveToDisk({ pic });
        waitUntil([&] { return !choosers.requests.isEmpty(); });
        ASSERT_EQ(choosers.requests.size(), 1);
        const QString startFolder = choosers.requests.first().startFolder;
        EXPECT_EQ(QDir::cleanPath(startFolder), QDir::cleanPath(QDir(home).filePath(c.expected)));
        EXPECT_TRUE(QFileInfo(startFolder).isDir());
        choosers.answer(std::nullopt);
    }
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    // The chosen folder is gone by the time of the write.
    panel.drag().saveToDisk({ pic });
    waitUntil([&] { return !choosers.requests.isEmpty(); });
    const QString name = choosers.requests.first().suggestedName;
    choosers.answer(dir.filePath(QStringLiteral("gone/") + name));
    const QString opening = SaveToDisk::singleFailure(name, QString());
    QMessageBox* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("saveFailure") && window->isVisible())
            box = qobject_cast<QMessageBox*>(window);
    ASSERT_TRUE(box) << "a failure is said at once";
    EXPECT_TRUE(box->text().startsWith(opening)) << box->text().toStdString();
    EXPECT_GT(box->text().size(), opening.size()) << "with the reason";
    EXPECT_EQ(model->line().message(), box->text()) << "the same sentence for the shelf's line";

    // The alert takes the program's palette for the look: every shade the style draws its chrome with belongs
    // to the look, so no grey of another look frames it.
    for (const char* look : { "light", "dark", "night" }) {
        VelmoTheme::apply(QString::fromLatin1(look));
        QCoreApplication::processEvents(); // the palette reaches open windows through posted events
        const bool dark = qstrcmp(look, "light") != 0;
        const QPalette palette = box->palette();
        for (const QPalette::ColorRole role : { QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                 QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow }) {
            const qreal lightness = palette.color(role).lightnessF();
            if (dark) {
                EXPECT_LT(lightness, 0.5) << look << " role " << int(role);
            } else if (role != QPalette::Dark && role != QPalette::Shadow && role != QPalette::Mid) {
                EXPECT_GT(lightness, 0.5) << look << " role " << int(role);
            }
        }
        EXPECT_EQ(palette.color(QPalette::WindowText).lightnessF() > 0.5, dark) << look;
    }
    VelmoTheme::apply(QStringLiteral("light"));
    box->close();
}

} // namespace
