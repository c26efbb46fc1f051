// The drag pile and the file group in the light, dark and night looks on a real X server, written into the
// build tree for a person to look at, checked for the shelf's colour, the piles drawn on it and the pictures'
// thumbnails in their tiles.
#include "CardSamples.h"
#include "cards/CardView.h"
#include "cards/FileGroupView.h"
#include "support/ShotChecks.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

QString shot(const QString& name)
{
    // mkpath succeeds when the directory is already there, so a fresh build tree and a repeated
    // run both work, and a later run writes over the pictures of the same names.
    const QString dir = QStringLiteral(VELMO_BINARY_DIR "/screenshots/drag");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

class DragScreenshots : public ThemeFixture { };

TEST_F(DragScreenshots, PilesAndFileGroupsInEveryLook)
{
    QTemporaryDir files;
    QList<QUrl> urls;
    const QStringList names { "Holiday photo.png", "Quarterly report with a very long name.pdf", "notes.txt",
        "clip.mp4", "Archive.zip", "Screenshot 2026-01-02 at 10.11.12.png" };
    for (const QString& name : names) {
        QFile f(files.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The .png files need real pixels, because the wait further down tells a thumbnail from a
        // type icon by its shape. The others only have to exist, so one byte is enough.
        if (name.endsWith(QStringLiteral(".png")))
            samplePicture(320, 200).save(&f, "PNG");
        else
            f.write("x");
        urls.append(QUrl::fromLocalFile(files.filePath(name)));
    }
    for (const char* look : kLooks) {
        // The look has to be applied before the colours are resolved and the widgets built, as the
        // window's palette is set once per round from the look in force.
        VelmoTheme::apply(QString::fromLatin1(look));
        QWidget window;
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, ViewAppearance::resolved(&window, Colors::velmoShelfSolid()));
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        QList<QLabel*> piles;
        CardView card;
        card.resize(272, 292);
        card.content() = cardSamples()[1].content;
        for (int count : { 1, 2, 5, 120 }) {
            const auto picture = card.dragImage(count);
            auto* label = new QLabel;
            label->setPixmap(QPixmap::fromImage(picture.image));
            // Adding a label to the window's layout makes the window its parent, so the labels are
            // deleted with the window at the end of the round and the list needs no clean-up.
            row->addWidget(label, 0, Qt::AlignTop);
            piles.append(label);
        }
        auto* group = new FileGroupView(
            urls, 20, [&] { return urls; }, &window);
        row->addWidget(group, 0, Qt::AlignTop);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The pictures' thumbnails arrive (wider than tall, where the type icons are square).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // A tile still showing a square icon has equal width and height and keeps the wait
                // going; a 320 by 200 sample is wider than tall and passes. Both .png tiles must
                // pass.
                for (FileTile* tile : group->tiles())
                    if (tile->url().path().endsWith(QStringLiteral(".png"))
                        && tile->image().width() <= tile->image().height())
                        return false;
                return true;
            },
            10000));
        ASSERT_TRUE(waitForStillness(&window));
        const QImage image = window.grab().toImage();
        ASSERT_TRUE(image.save(shot(QString::fromLatin1(look))));
        // The group was given 6 URLs and a total of 20: only the URLs become tiles, while the
        // total feeds the count of the rest.
        EXPECT_EQ(group->tiles().size(), 6);
        const QColor solid = ViewAppearance::resolved(&window, Colors::velmoShelfSolid());
        EXPECT_TRUE(coloursNear(shotColour(image, QPointF(2, 2)), solid))
            << look << ": " << colourText(shotColour(image, QPointF(2, 2))) << " for " << colourText(solid);
        // The contrast is measured against the shelf's solid colour, so an empty label, through
        // which that colour shows, would fail.
        for (QLabel* pile : piles)
            EXPECT_GT(inkContrast(image, pile->geometry(), solid), 80) << look << ": a pile is drawn";
    }
}

} // namespace
