// The moodboard from the real shelf (the controller on a real model and history file, with the X11 services the
// program uses) on a real X server with a real window manager (openbox): three picture cards selected, Ctrl+Shift+M
// typed with xdotool, the sheet's paste and copy read back by xclip as another client would, and the preview
// dragged onto a small foreign application.
#include "DropTargetApp.h"
#include "ShelfX11Fixture.h"
#include "moodboard/MoodboardEntry.h"
#include "moodboard/MoodboardPreview.h"
#include "moodboard/MoodboardView.h"
#include "shelf/selection/ShelfSelectionArea.h"
#include "shelf/window/ShelfWindow.h"
#include "theme/AnchoredPanel.h"
#include "theme/VelmoButton.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

QByteArray moodboardShelfPng(QColor colour, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

class MoodboardShelfX11 : public ShelfX11Fixture {
protected:
    // Selects every card and types Ctrl+Shift+M; the sheet that comes.
    MoodboardView* openSheet()
    {
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->window()->isActiveWindow(); }, 5000));
        panel->selection().selectAll();
        QSignalSpy shown(panel->moodboard(), &MoodboardEntry::sheetShown);
        EXPECT_TRUE(xdotool({ "key", "ctrl+shift+m" }));
        EXPECT_TRUE(shown.wait(15000)) << "Ctrl+Shift+M opens the sheet";
        MoodboardView* view = panel->moodboard()->view();
        if (view) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownGeneration() > 0; }, 15000));
        }
        return view;
    }

    static QStringList clipboardTargets()
    {
        return QString::fromUtf8(clipboard(QStringLiteral("TARGETS"))).split(u'\n', Qt::SkipEmptyParts);
    }

    // A click on a control of the sheet. The sheet's popover may reach over the shelf on this small screen,
    // so the press goes to the control itself rather than to whatever window is topmost at that point.
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

// The target stands left of the sheet, which on this 1280 × 800 screen covers the rest of the room above the
// shelf.
const QRect moodboardTargetFrame(0, 40, 110, 300);

TEST_F(MoodboardShelfX11, ThreePicturesPasteCopyAsPdfAndLayersAndDragOut)
{
    item(picture(moodboardShelfPng(QColor(200, 60, 40), 120, 80)));
    item(picture(moodboardShelfPng(QColor(40, 160, 90), 80, 120)));
    item(picture(moodboardShelfPng(QColor(40, 80, 200), 100, 100)));
    DropTargetApp editor(QStringLiteral("Gedit"), QStringLiteral("accept"), moodboardTargetFrame);

    MoodboardView* view = openSheet();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->board().items.size(), 3);
    EXPECT_EQ(view->format(), MoodboardFormat::image);
    // Paste: the sheet closes, the shelf hides, and another client reads the board as a PNG.
    click(view->primaryButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("image/png")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    const QImage pasted = QImage::fromData(clipboard(QStringLiteral("image/png")), "png");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(pasted.width(), 3200);

    // Copy as PDF (with its PNG beside it), then as layers; the sheet stays open.
    view = openSheet();
    ASSERT_TRUE(view);
    click(view->formatButton(MoodboardFormat::pdf));
    click(view->copyButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("application/pdf")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    EXPECT_TRUE(clipboardTargets().contains(QStringLiteral("image/png")));
    EXPECT_TRUE(clipboard(QStringLiteral("application/pdf")).startsWith("%PDF"));
    EXPECT_EQ(model->line().message(), QStringLiteral("Moodboard copied"));
    EXPECT_TRUE(panel->moodboard()->panel().isOpen());
    click(view->formatButton(MoodboardFormat::layers));
    click(view->copyButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardTargets().contains(QStringLiteral("image/svg+xml")); }, 5000))
        << clipboardTargets().join(u' ').toStdString();
    EXPECT_TRUE(clipboard(QStringLiteral("image/svg+xml")).startsWith("<svg xmlns="));

    // Drag the preview onto the other application: it receives the exported file.
    MoodboardPreview* preview = view->preview();
    const QPoint from = preview->mapToGlobal(preview->imageFrame().center().toPoint());
    const QPoint to(55, 190);
    ASSERT_TRUE(editor.dragOnto(from, to)) << editor.lines().join(u'\n').toStdString();
    const auto enter = editor.waitFor("enter ");
    ASSERT_TRUE(enter) << editor.lines().join(u'\n').toStdString();
    EXPECT_TRUE(enter->contains(QStringLiteral("text/uri-list"))) << enter->toStdString();
    const auto drop = editor.waitFor("drop ");
    ASSERT_TRUE(drop) << editor.lines().join(u'\n').toStdString();
    EXPECT_TRUE(drop->endsWith(QStringLiteral("|1"))) << drop->toStdString();
    const QString exported = dir.path() + QStringLiteral("/velmo/Moodboard ")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".png");
    EXPECT_TRUE(QFile::exists(exported)) << exported.toStdString();
}

} // namespace
