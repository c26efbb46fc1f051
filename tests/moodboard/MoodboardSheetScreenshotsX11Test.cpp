// Renders the moodboard sheet in its popover in light, dark and night on the test X server, and the board
// itself on its three backgrounds, into the build tree (screenshots/moodboard), to be looked at.
#include "MoodboardSheetShots.h"
#include "moodboard/MoodboardEntry.h"
#include "moodboard/MoodboardPainter.h"
#include "moodboard/MoodboardPreview.h"
#include "moodboard/MoodboardStyle.h"
#include "moodboard/MoodboardSvg.h"
#include "moodboard/MoodboardView.h"
#include "platform/QtScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/PopoverShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/AnchoredPanel.h"
#include "theme/ThemeClock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace velmo {
namespace {

    class MoodboardSheetShots : public test::ThemeFixture {
    protected:
        // The path is joined from string literals at compile time, so VELMO_BINARY_DIR must be a
        // literal too. mkpath also succeeds when the folder exists, so either test can run first
        // or alone. Its result is not looked at here; a folder that could not be made shows up
        // when a picture is saved.
        static QString folder()
        {
            const QString path = QStringLiteral(VELMO_BINARY_DIR "/screenshots/moodboard");
            QDir().mkpath(path);
            return path;
        }
    };

    TEST_F(MoodboardSheetShots, SheetInEveryLook)
    {
        // Set before the first panel opens, so that it holds for every shot of this test.
        m_desktop.setReduceMotion(true);
        QtScheduler scheduler;
        ThemeClock::set(&scheduler);
        test::CanvasWidget shelf;
        // On a screen of 1280 × 800 this shelf touches the bottom edge and leaves 600 points above
        // it for the sheet. The sheet's size is worked out from the same rectangle.
        shelf.setGeometry(100, 600, 1080, 200);
        const QSize size = MoodboardEntry::sheetSize(QRect(0, 0, 1280, 800), shelf.geometry(), ShelfEdge::bottom);
        // The shelf owns the anchor. It has to be added before the shelf is shown, because a child
        // added to a visible widget stays hidden until it is shown itself.
        auto* anchor = new QWidget(&shelf);
        anchor->setGeometry(540, 10, 40, 30);
        shelf.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
        test::FakeSettingsStore defaults;
        for (const char* look : test::kLooks) {
            // The look is applied before the panel and the view are made, and both are new in each
            // round, so nothing carries over from the look before.
            VelmoTheme::apply(QString::fromLatin1(look));
            AnchoredPanel panel;
            auto* view = new MoodboardView({ test::sheetShotBoard(), MoodboardFormat::pdf, MoodboardFormat::pdf,
                                               QStringLiteral("Draw"), true, size },
                defaults, scheduler);
            QSignalSpy shown(view, &MoodboardView::previewShown);
            panel.show(view, anchor, AnchoredPanel::Edge::Above);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
            // Runs the event loop until the preview has its picture, for at most 20 seconds.
            // Without the wait the shot could catch the sheet with an empty preview.
            ASSERT_TRUE(shown.wait(20000));
            const QString path
                = folder() + QStringLiteral("/sheet-") + QString::fromLatin1(look) + QStringLiteral(".png");
            const QImage sheet = test::popoverShot(panel);
            // Saved before it is checked, so a picture that fails the checks below is still there
            // to be looked at.
            ASSERT_TRUE(sheet.save(path)) << path.toStdString();
            test::expectPopoverPicture(panel, sheet, std::string("sheet-") + look);
            EXPECT_FALSE(view->preview()->image().isNull());
            // On screen the preview is drawn at the screen's pixel density, at most one pixel a point.
            EXPECT_EQ(view->lastRenderWidth(), view->preview()->width() * panel.window()->devicePixelRatioF());
        }
        // The copying sheet at its least height, for a browser, with a board of one note and no palette.
        {
            VelmoTheme::apply(QStringLiteral("light"));
            AnchoredPanel panel;
            // Only the size comes from this taller shelf, whose top is at 300 instead of 600. The
            // shelf on the screen stays where it is, and so does the anchor the panel opens from.
            const QSize least
                = MoodboardEntry::sheetSize(QRect(0, 0, 1280, 800), QRect(100, 300, 1080, 500), ShelfEdge::bottom);
            // No recommended format, no target name and no pasting: this is the setup that offers
            // copying alone, here with the layers format chosen.
            auto* view = new MoodboardView(
                { Moodboard({ { MoodboardItem::Note { QStringLiteral("Only a note"), false }, std::nullopt } }, {},
                      std::nullopt),
                    std::nullopt, MoodboardFormat::layers, std::nullopt, false, least },
                defaults, scheduler);
            QSignalSpy shown(view, &MoodboardView::previewShown);
            panel.show(view, anchor, AnchoredPanel::Edge::Above);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.window()));
            ASSERT_TRUE(shown.wait(20000));
            const QImage sheet = test::popoverShot(panel);
            ASSERT_TRUE(sheet.save(folder() + QStringLiteral("/sheet-copy-least.png")));
            test::expectPopoverPicture(panel, sheet, "sheet-copy-least");
        }
        // The scheduler is a local of this test, so the clock must let go of its address before
        // the function returns.
        ThemeClock::set(nullptr);
        VelmoTheme::apply(QStringLiteral("light"));
    }

    TEST_F(MoodboardSheetShots, BoardOnEachBackground)
    {
        for (const auto& [background, name] : { std::pair { MoodboardOptions::Background::light, "light" },
                 std::pair { MoodboardOptions::Background::paper, "paper" },
                 std::pair { MoodboardOptions::Background::dark, "dark" } }) {
            Moodboard board = test::sheetShotBoard();
            board.options.background = background;
            // The paper board takes the grid, while the other two keep the layout the board starts
            // with.
            if (background == MoodboardOptions::Background::paper)
                board.options.layout = MoodboardOptions::Layout::grid;
            const auto bitmap = MoodboardPainter::bitmap(board, 0.5);
            // The result is optional and is dereferenced below, so a missing bitmap has to end the
            // test here.
            ASSERT_TRUE(bitmap);
            ASSERT_TRUE(
                bitmap->save(folder() + QStringLiteral("/board-") + QLatin1String(name) + QStringLiteral(".png")));
            // The board's margin is its background colour, and the picture is not one flat colour.
            const QImage& drawn = *bitmap;
            // Two opposite corners are read one pixel in from the edge. The check in the middle
            // depends on the sample board: if its items change so that a gap falls on the centre,
            // it fails although the drawing is right.
            const QColor fill = MoodboardStyle::boardFill(background);
            EXPECT_EQ(QColor(drawn.pixel(1, 1)).rgb(), fill.rgb()) << name;
            EXPECT_EQ(QColor(drawn.pixel(drawn.width() - 2, drawn.height() - 2)).rgb(), fill.rgb()) << name;
            EXPECT_NE(QColor(drawn.pixel(drawn.width() / 2, drawn.height() / 2)).rgb(), fill.rgb())
                << name << ": the middle holds a tile";
            // The PDF and the SVG of the same board, to be opened in other programs.
            QFile pdf(folder() + QStringLiteral("/board-") + QLatin1String(name) + QStringLiteral(".pdf"));
            // WriteOnly empties the file of an earlier run. Both files are closed when they go out
            // of scope at the end of the round.
            ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
            pdf.write(MoodboardPainter::pdf(board).value_or(QByteArray()));
            QFile svg(folder() + QStringLiteral("/board-") + QLatin1String(name) + QStringLiteral(".svg"));
            ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
            svg.write(MoodboardSvg::document(board).toUtf8());
        }
    }

} // namespace
} // namespace velmo
