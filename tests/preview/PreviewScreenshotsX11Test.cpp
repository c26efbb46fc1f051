#include "PreviewFixture.h"
#include "preview/BubbleEyedropper.h"
#include "preview/BubbleShape.h"
#include "preview/ColorChip.h"
#include "preview/EyedropperRow.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "support/TestImages.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace velmo::test {

namespace {
    // A picture with some structure: a sky gradient, a sun and two hills.
    QImage previewShotsPicture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, QColor(70, 130, 220));
        sky.setColorAt(1, QColor(250, 200, 150));
        p.fillRect(image.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 220, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * 0.7, h * 0.35), h * 0.12, h * 0.12);
        p.setBrush(QColor(60, 140, 80));
        p.drawEllipse(QPointF(w * 0.25, h * 1.1), w * 0.5, h * 0.45);
        p.setBrush(QColor(40, 110, 70));
        p.drawEllipse(QPointF(w * 0.8, h * 1.15), w * 0.45, h * 0.4);
        return image;
    }

    // A shelf standing in for the real one: the canvas colour along the bottom of the screen.
    class PreviewShotsShelf final : public QWidget {
    public:
        PreviewShotsShelf()
            : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
        {
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), ViewAppearance::resolved(this, Colors::velmoCanvas()));
            p.setPen(ViewAppearance::resolved(this, Colors::velmoCardLine()));
            for (int x = 40; x < width(); x += 260)
                p.drawRoundedRect(QRect(x, 30, 220, 220), 16, 16);
        }
    };
} // namespace

class PreviewScreenshots : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // Without a compositor under Xvfb: the window is cut to the outline.
        m_desktop.setCompositing(false);
        m_desktop.setReduceTransparency(true);
        picture = previewShotsPicture(1600, 1000);
        shelf = std::make_unique<PreviewShotsShelf>();
        shelf->setGeometry(0, 800 - 280, 1280, 280);
        shelf->show();
        PreviewBubble::Services services { *model, scheduler };
        services.opener = &opener;
        services.cachedThumbnail = [this](const Clip& clip) -> std::optional<QImage> {
            if (clip.kind == ClipKind::image || clip.kind == ClipKind::video)
                return picture.scaledToWidth(400);
            return std::nullopt;
        };
        services.previewImage
            = [this](const Clip&) { return QtFuture::makeReadyFuture(std::optional<QImage>(picture)); };
        bubble = std::make_unique<PreviewBubble>(services);
    }

    void shoot(const QString& name)
    {
        QTest::qWait(350);
        settleBubble();
        QTest::qWait(100);
        const QRect frame = bubble->panel()->frameGeometry().adjusted(-20, -20, 20, 20);
        const QRect area = frame.united(QRect(frame.x(), shelf->y(), frame.width(), 60));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/preview");
        QDir().mkpath(shots);
        ASSERT_TRUE(shot.save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
        lastShot = shot;
        lastArea = area;
        // The bubble is drawn: its middle is neither the background nor empty.
        const QPoint middle = bubble->panel()->geometry().center() - area.topLeft();
        EXPECT_NE(shot.pixel(middle), shot.pixel(QPoint(2, 2))) << name.toStdString();
    }

    // The colour of the shot at a point of a widget, in the widget's coordinates.
    QColor shotColour(QWidget* widget, QPoint at) const
    {
        return lastShot.pixelColor(widget->mapToGlobal(at) - lastArea.topLeft());
    }

    QImage picture;
    QImage lastShot;
    QRect lastArea;
};

namespace {
    bool previewShotsNear(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    }
} // namespace

TEST_F(PreviewScreenshots, EveryKindInEveryLook)
{
    const QString png = dir.filePath(QStringLiteral("sunset.png"));
    ASSERT_TRUE(picture.save(png));
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo-%1.png").arg(i));
        ASSERT_TRUE(previewShotsPicture(320, 200).save(path));
        files.append(QUrl::fromLocalFile(path).toString());
    }
    QList<QList<Representation>> fileItems;
    for (const QString& url : files)
        fileItems.append({ Representation { QStringLiteral("public.file-url"), url.toUtf8() } });

    struct Item {
        const char* name;
        Clip clip;
    };
    QList<Item> items;
    items.append({ "text",
        stored(QStringLiteral("The meeting moved to Thursday at ten. Bring the printed agenda and the notes from "
                              "last week, and remember that the room on the third floor is being painted.\n\n"
                              "Lunch is on the team.")) });
    items.append({ "code",
        stored(QStringLiteral("#include <vector>\n\n// Sums the squares of the values.\nint sumOfSquares(const "
                              "std::vector<int>& values)\n{\n    int total = 0;\n    for (int v : values)\n        "
                              "total += v * v;\n    return total;\n}\n")) });
    items.append({ "link", stored(QStringLiteral("https://www.example.org/articles/2026/winter-gardens?ref=home")) });
    items.append({ "colour", stored(QStringLiteral("#1A2B3C")) });
    items.append({ "image",
        storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), pngOf(1600, 1000) } } })) });
    const QString notes = dir.filePath(QStringLiteral("Quarterly notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Notes for the quarter.\n");
    }
    items.append({ "picture-file",
        storedPayload(ClipboardPayload({ { Representation {
            QStringLiteral("public.file-url"), QUrl::fromLocalFile(png).toString().toUtf8() } } })) });
    items.append({ "file",
        storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.file-url"),
            QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded).toUtf8() } } })) });
    items.append({ "files", storedPayload(ClipboardPayload(fileItems)) });
    items.append({ "video",
        storedPayload(
            ClipboardPayload({ { Representation { QStringLiteral("public.mpeg-4"), QByteArray(64, 'v') } } })) });

    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        for (const Item& item : items) {
            ASSERT_FALSE(item.clip.id.isEmpty()) << item.name;
            bubble->close(false);
            bubble->show(item.clip, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
            shoot(QStringLiteral("%1-%2").arg(QString::fromLatin1(item.name), QString::fromLatin1(look)));
        }
        // Editing, with its blue border and the Cancel and Save Changes pair.
        bubble->close(false);
        bubble->show(items.first().clip, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
        settleBubble();
        bubble->setEditing(true);
        shoot(QStringLiteral("editing-%1").arg(QString::fromLatin1(look)));
        bubble->setEditing(false);
    }
}

// With a compositing manager (picom) over a busy background: the bubble is painted translucent outside its
// outline rather than cut, and its body stays opaque where no blur is offered.
TEST_F(PreviewScreenshots, WithACompositorOverABusyBackground)
{
    if (QStandardPaths::findExecutable(QStringLiteral("picom")).isEmpty())
        GTEST_SKIP() << "picom is not installed";
    QProcess picom;
    picom.start(QStringLiteral("picom"),
        { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--no-fading-openclose"),
            QStringLiteral("--shadow") });
    ASSERT_TRUE(picom.waitForStarted(5000));
    QTest::qWait(800);
    m_desktop.setCompositing(true);
    m_desktop.setReduceTransparency(false);
    QLabel background;
    background.setWindowFlags(Qt::FramelessWindowHint);
    background.setPixmap(QPixmap::fromImage(previewShotsPicture(1280, 800)));
    background.setGeometry(0, 0, 1280, 800);
    background.show();
    QTest::qWait(300);
    shelf->raise();
    const Clip text = stored(QStringLiteral("Over a busy background the bubble keeps its text readable."));
    for (const char* look : kLooks) {
        VelmoTheme::apply(QString::fromLatin1(look));
        bubble->close(false);
        bubble->show(text, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
        EXPECT_TRUE(bubble->panel()->mask().isEmpty());
        shoot(QStringLiteral("composited-%1").arg(QString::fromLatin1(look)));
    }
    bubble->close(false);
    picom.terminate();
    picom.waitForFinished(3000);
}

// An image item with its palette row: a colour picked with the loupe leads the strip with its ring, the picture's
// dominant colours follow, the eyedropper button is selected and the loupe stands over the picture. The chips'
// dots show their colours on screen in every look.
TEST_F(PreviewScreenshots, ThePaletteRowAndTheLoupeInEveryLook)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const Clip image = storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), png } } }));
    ASSERT_EQ(image.kind, ClipKind::image);
    const Clip tall = storedPayload(ClipboardPayload(
        { { Representation { QStringLiteral("public.png"), pngOf(300, 2000, QColor(200, 90, 60)) } } }));
    ASSERT_EQ(tall.kind, ClipKind::image);
    for (const char* look : kLooks) {
        SCOPED_TRACE(look);
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        bubble->close(false);
        bubble->show(image, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
        auto* row = bubble->pictureTools() && bubble->pictureTools()->count() > 0
            ? qobject_cast<EyedropperRow*>(bubble->pictureTools()->itemAt(0)->widget())
            : nullptr;
        ASSERT_TRUE(row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->strip()->chips().isEmpty(); }, 10000));
        bubble->setPicking(true);
        settleBubble();
        PixelPicker* picker = bubble->eyedropper().picker();
        ASSERT_TRUE(picker);
        // On the sun, whose colour is flat.
        const QRectF shown = picker->imageRect();
        picker->pointAt(shown.topLeft() + QPointF(shown.width() * 0.7, shown.height() * 0.35));
        bubble->pickAtPointer();
        settleBubble();
        shoot(QStringLiteral("image-palette-picking-%1").arg(QString::fromLatin1(look)));

        const QList<QWidget*> chips = row->strip()->chips();
        ASSERT_GE(chips.size(), 2);
        auto* first = qobject_cast<ColorChip*>(chips.first());
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->picked());
        EXPECT_EQ(first->value(), 0xFFDC5Au) << "the sun's colour";
        int checked = 0;
        for (QWidget* w : chips) {
            auto* chip = qobject_cast<ColorChip*>(w);
            ASSERT_TRUE(chip);
            // Chips scrolled out of the strip's view are not on screen.
            if (w->mapTo(row->strip(), QPoint(22, 0)).x() > row->strip()->width())
                continue;
            ++checked;
            // The middle of the dot (8, midY − 7, 14 × 14) shows the chip's colour.
            const QColor dot = shotColour(chip, QPoint(15, chip->height() / 2));
            EXPECT_TRUE(previewShotsNear(dot, QColor::fromRgb(chip->value())))
                << chip->hex().toStdString() << " shows " << dot.name().toStdString();
        }
        EXPECT_GE(checked, 2) << "the strip shows its chips";
        EXPECT_TRUE(row->dropperButton()->isSelected());
        EXPECT_TRUE(picker->isVisible());
        bubble->setPicking(false);

        // The narrowest bubble, of a tall picture: the strip takes the footer's room.
        bubble->close(false);
        bubble->show(tall, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
        shoot(QStringLiteral("image-palette-narrow-%1").arg(QString::fromLatin1(look)));
        EXPECT_TRUE(bubble->footer()->isHidden());
    }
    bubble->close(false);
}

} // namespace velmo::test
