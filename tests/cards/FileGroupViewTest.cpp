// The file group: its grid of tiles, the count of files not shown, the drag-all handle and file drags.
#include "cards/FileGroupView.h"
#include "support/ThemeFixture.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"

#include <QDrag>
#include <QMimeData>
#include <QPromise>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Names count from 1 and the types alternate, so files(2) gives "file 1.png" and "file 2.pdf".
// Nothing is created at these paths; the tests need only the URLs.
QList<QUrl> files(int n)
{
    QList<QUrl> urls;
    for (int i = 0; i < n; ++i)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/group/file %1.%2").arg(i + 1).arg(i % 2 ? "pdf" : "png")));
    return urls;
}

// The future is finished from the start and holds an empty optional, so a tile gets the answer "no
// thumbnail" without any disk access or waiting.
FileTile::Thumbnail noThumbnail()
{
    return [](const QUrl&) { return QtFuture::makeReadyFuture(std::optional<QImage>()); };
}

class FileGroup : public ThemeFixture { };

TEST_F(FileGroup, GridOfAtMostTwelveTilesFourToARowWithTheRestCounted)
{
    struct Case {
        // The number of URLs handed over and the number of files they stand for are separate,
        // because a group may know of more files than it has URLs for.
        int urls, total;
        QList<int> rows;
        const char* more; // none when every file has a tile
        const char* handle;
    };
    // The tile count stops at 12 and the label counts what is left of the total: 13 files give 12
    // tiles and "+1 more", while 3 URLs of 20 give 3 tiles and 20 - 3 = "+17 more". The handle
    // names the total, not the tiles.
    const Case cases[] = {
        { 12, 12, { 4, 4, 4 }, nullptr, "Drag all 12 files" },
        { 13, 13, { 4, 4, 4 }, "+1 more", "Drag all 13 files" },
        { 5, 5, { 4, 1 }, nullptr, "Drag all 5 files" },
        { 2, 2, { 2 }, nullptr, "Drag all 2 files" },
        { 3, 20, { 3 }, "+17 more", "Drag all 20 files" },
        { 1, 1, { 1 }, nullptr, "Drag file" },
    };
    for (const Case& c : cases) {
        FileGroupView view(
            files(c.urls), c.total, [] { return QList<QUrl>(); }, nullptr, noThumbnail());
        QList<int> rows;
        for (const auto& row : view.rows())
            rows.append(int(row.size()));
        EXPECT_EQ(rows, c.rows) << c.urls;
        EXPECT_EQ(view.tiles().size(), std::min(c.urls, 12)) << c.urls;
        if (c.more) {
            // This has to be a fatal check, since the next line dereferences the label, which is
            // null when there is nothing more to count.
            ASSERT_NE(view.moreLabel(), nullptr) << c.urls;
            EXPECT_EQ(view.moreLabel()->text(), QString::fromLatin1(c.more));
        } else {
            EXPECT_EQ(view.moreLabel(), nullptr) << c.urls;
        }
        EXPECT_EQ(view.dragAll()->text(), QString::fromLatin1(c.handle));
        EXPECT_EQ(view.hintLabel()->text(), QStringLiteral("or drag a single file out"));
    }
}

TEST_F(FileGroup, RowsStartAtTheLeadingEdgeAndTheHandleFitsItsText)
{
    FileGroupView view(
        files(5), 5, [] { return QList<QUrl>(); }, nullptr, noThumbnail());
    // Positions mean something only after layout: the view takes its wanted size, is shown, and
    // the pending events run before any tile is measured.
    view.resize(view.sizeHint());
    view.show();
    QCoreApplication::processEvents();
    const auto rows = view.rows();
    EXPECT_EQ(rows[0][0]->x(), rows[1][0]->x());
    EXPECT_EQ(rows[0][0]->x(), 4);
    // Tiles are 118 by 128 with a gap of 6 both ways, so the second one in a row starts 124 to the
    // right and the second row 134 further down.
    EXPECT_EQ(rows[0][1]->x() - rows[0][0]->x(), 118 + 6);
    EXPECT_EQ(rows[1][0]->y() - rows[0][0]->y(), 128 + 6);
    EXPECT_EQ(rows[0][0]->size(), QSize(118, 128));
    const QSize handle = view.dragAll()->size();
    EXPECT_EQ(handle.height(), 26);
    const QFontMetricsF label(ThemeFonts::system(12, QFont::DemiBold));
    // The text's width is rounded up to a whole pixel before the fixed 48 is added, so a
    // fractional advance never costs the last letter its room.
    EXPECT_EQ(handle.width(), int(std::ceil(label.horizontalAdvance(QStringLiteral("Drag all 5 files")))) + 48);
    EXPECT_EQ(view.dragAll()->y() - (rows[1][0]->y() + 128), 12);
}

// A tile's name takes two lines of its font, inside the tile and below its picture, which gives way to them: a
// short name shows whole, a longer one wraps, and only a name longer than two lines is cut, in the middle of its
// second line, keeping its extension. No line is wider than the tile's name frame.
TEST_F(FileGroup, ATilesNameWrapsIntoTwoLinesBeforeItIsCut)
{
    struct Case {
        QString name;
        int lines;
        bool whole;
    };
    // The second name has no space and must break inside the word, the third can break at a space,
    // and the last is far longer than two lines, so it is the one that gets cut.
    const Case cases[] = {
        { QStringLiteral("notes.txt"), 1, true },
        { QStringLiteral("Ägypten_jpg.png"), 2, true },
        { QStringLiteral("Quarterly report.pdf"), 2, true },
        { QStringLiteral("quarterly-report-").repeated(4) + QStringLiteral("final.pdf"), 2, false },
    };
    const QFontMetricsF metrics(FileTile::nameFont());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FileGroupView view(
            { QUrl::fromLocalFile(QStringLiteral("/tmp/") + c.name) }, 1, [] { return QList<QUrl>(); }, nullptr,
            noThumbnail());
        const FileTile* tile = view.tiles().first();
        const QRectF frame = tile->nameFrame();
        // The room for two lines is there even for notes.txt, which fills just one.
        EXPECT_GE(frame.height(), 2 * metrics.height());
        EXPECT_TRUE(QRectF(tile->rect()).contains(frame));
        const QRect picture = tile->pictureFrame();
        EXPECT_LE(picture.bottom(), frame.top()) << "the name reaches into the picture";
        EXPECT_GE(picture.height(), 56) << "the picture is kept";
        const QString shown = tile->shownName();
        const QStringList lines = shown.split(u'\n');
        EXPECT_EQ(lines.size(), c.lines) << shown.toStdString();
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), frame.width()) << line.toStdString();
        if (c.whole) {
            // A break at a space replaces that space, so joining with a space gives the name back.
            // A name without spaces is broken between two letters and loses nothing, so its lines
            // are joined directly.
            EXPECT_EQ(lines.join(lines.size() > 1 && !c.name.contains(u' ') ? QString() : QStringLiteral(" ")), c.name);
        } else {
            // The ellipsis has to be in the last line and that line has to end in .pdf, which
            // shows that the cut is in the middle and the extension survives.
            EXPECT_TRUE(lines.last().contains(QChar(0x2026)) && lines.last().endsWith(QStringLiteral(".pdf")))
                << shown.toStdString();
        }
    }
}

// Given a little less height than it would like (a bubble above a shelf on a 720 high screen), the group's tiles
// give way, their pictures smaller, so that the handle and the hint below them show whole and no name is cut.
TEST_F(FileGroup, ALittleShortOfRoomTheTilesGiveWayBeforeAnythingIsCut)
{
    // 0 is the wanted height itself, and 10 is the largest shortage the minimum size hint is
    // required to permit.
    for (const int short_ : { 0, 5, 10 }) {
        SCOPED_TRACE(short_);
        CanvasWidget window;
        auto* view = new FileGroupView(
            files(3), 3, [] { return QList<QUrl>(); }, &window, noThumbnail());
        const QSize wanted = view->sizeHint();
        EXPECT_LE(view->minimumSizeHint().height(), wanted.height() - 10);
        view->setGeometry(0, 0, wanted.width(), wanted.height() - short_);
        window.resize(view->size());
        window.show();
        QCoreApplication::processEvents();
        // The casts give both pointers one type, which the braced list needs to be looped over.
        for (const QWidget* part : { static_cast<QWidget*>(view->dragAll()), static_cast<QWidget*>(view->hintLabel()) })
            EXPECT_TRUE(view->rect().contains(part->geometry())) << part->metaObject()->className();
        for (const FileTile* tile : view->tiles()) {
            EXPECT_TRUE(view->rect().contains(tile->geometry()));
            EXPECT_LE(tile->pictureFrame().bottom(), tile->nameFrame().top());
            EXPECT_GE(tile->pictureFrame().height(), 56);
            EXPECT_LE(tile->geometry().bottom(), view->dragAll()->geometry().top());
        }
    }
}

TEST_F(FileGroup, DragsStartBeyondThreePointsWithEveryFile)
{
    const QList<QUrl> all = files(30);
    FileDragHandle handle(30, [&] { return all; });
    handle.resize(handle.sizeHint());
    QList<QUrl> dragged;
    int drags = 0;
    // This takes the place of running the drag, which would otherwise hold the test in a nested
    // event loop until a drop. The URLs are copied out during the call, so the drag object is not
    // needed afterwards.
    handle.runDrag = [&](QDrag* drag) {
        ++drags;
        dragged = drag->mimeData()->urls();
        return Qt::CopyAction;
    };
    // The event is built by hand because QTest's mouse move takes whole pixels, and the limit is
    // tested at 13.1. A move has no button of its own; the held left button goes in the buttons
    // argument.
    const auto move = [&](QPointF to) {
        QMouseEvent event(QEvent::MouseMove, to, handle.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&handle, &event);
    };
    QTest::mousePress(&handle, Qt::LeftButton, {}, QPoint(10, 10));
    move(QPointF(13, 10));
    EXPECT_EQ(drags, 0) << "exactly 3 points";
    // The press was at x = 10: 13 is exactly 3 away and starts nothing, 13.1 is 3.1 away and does.
    move(QPointF(13.1, 10));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(dragged, all);
    // Starting the drag clears the press point, so the move to x = 40, although 30 away, has
    // nothing to measure from and starts no second drag.
    EXPECT_FALSE(handle.downPoint().has_value());
    move(QPointF(40, 10));
    EXPECT_EQ(drags, 1) << "one drag per press";

    // No files: nothing starts.
    FileDragHandle empty(0, [] { return QList<QUrl>(); });
    // The copied function refers to the same counter, so a drag started by the empty handle would
    // raise it to 2.
    empty.runDrag = handle.runDrag;
    QTest::mousePress(&empty, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent far(QEvent::MouseMove, QPointF(40, 10), QPointF(40, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&empty, &far);
    EXPECT_EQ(drags, 1);
}

TEST_F(FileGroup, PilePicturesMoveSixPointsPerFileUpToTheFifth)
{
    const QPointF pointer(100, 100);
    for (int i : { 0, 1, 2, 3, 4, 5, 29 }) {
        const QRectF frame = FileDragView::pictureFrame(i, pointer);
        // The offset grows by 6 per file and stops at the fifth: index 4 gives d = 24 and a frame
        // at (92, 44), and index 29 gives the same one.
        const qreal d = std::min(i, 4) * 6.0;
        EXPECT_EQ(frame, QRectF(100 - 32 + d, 100 - 32 - d, 64, 64)) << i;
    }
    QPointF held;
    const QImage pile = FileDragView::pilePicture(QImage(), files(30), &held);
    EXPECT_EQ(pile.size(), QSize(64 + 24, 64 + 24)) << "30 files stack no higher than 5";
    // The first file's frame lies at the bottom left, 24 below the top of the 88 by 88 pile, so
    // its centre, where the pointer holds the pile, is at (32, 56).
    EXPECT_EQ(held, QPointF(32, 32 + 24));
}

TEST_F(FileGroup, TileOpensOnADoubleClickAndTakesItsThumbnail)
{
    QList<QUrl> opened;
    // The opener is returned by reference and shared by all tiles. It is kept here and put back at
    // the end, because the replacement refers to a list that dies with this test.
    const auto saved = FileTile::opener();
    FileTile::opener() = [&](const QUrl& url) { opened.append(url); };
    QImage thumb(320, 200, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    {
        FileTile tile(files(1).first(), [&](const QUrl&) { return promise->future(); });
        const QImage icon = tile.image();
        EXPECT_EQ(tile.name(), QStringLiteral("file 1.png"));
        EXPECT_EQ(tile.toolTip(), QStringLiteral("/tmp/group/file 1.png"));
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_TRUE(opened.isEmpty()) << "a single click only selects nothing";
        QTest::mouseDClick(&tile, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(opened, files(1));

        promise->start();
        promise->addResult(std::optional<QImage>(thumb));
        promise->finish();
        // The result may be delivered through the event loop, so this retries while events run
        // instead of comparing once.
        QTRY_COMPARE(tile.image().size(), thumb.size());
        EXPECT_NE(tile.image().cacheKey(), icon.cacheKey());
    }
    // A thumbnail for a tile that is gone is left alone.
    auto late = std::make_shared<QPromise<std::optional<QImage>>>();
    {
        FileTile gone(files(1).first(), [&](const QUrl&) { return late->future(); });
    }
    late->start();
    late->addResult(std::optional<QImage>(thumb));
    late->finish();
    // Any delivery still queued gets its turn here, where one that reached for the destroyed tile
    // would show up.
    QCoreApplication::processEvents();
    FileTile::opener() = saved;
}

} // namespace
