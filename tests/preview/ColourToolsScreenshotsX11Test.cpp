// Renders the colour tools in light, dark and night on the test X server into the build tree
// (screenshots/preview), to be looked at: a picture with the loupe over it and the palette row below, a long
// palette that scrolls, and a screen overlay with its instruction pill.
#include "preview/BubbleEyedropper.h"
#include "preview/ColorChip.h"
#include "preview/EyedropperRow.h"
#include "preview/ImagePalette.h"
#include "preview/PaletteStrip.h"
#include "preview/PixelPicker.h"
#include "preview/ScreenOverlay.h"
#include "preview/SidewaysScrollView.h"
#include "support/ThemeFixture.h"
#include "theme/Motion.h"
#include "theme/VelmoButton.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace velmo::test {
namespace {

    // A picture with soft bands of colour, a gradient sky and a few hard-edged blocks.
    QImage colourShotPicture()
    {
        QImage image(320, 200, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 120);
        sky.setColorAt(0, QColor(0x2E, 0x6F, 0xD8));
        sky.setColorAt(1, QColor(0xF6, 0xC1, 0x77));
        p.fillRect(0, 0, 320, 120, sky);
        p.fillRect(0, 120, 320, 80, QColor(0x3B, 0x7A, 0x3A));
        p.fillRect(40, 90, 60, 70, QColor(0xC0, 0x39, 0x2B));
        p.fillRect(200, 70, 80, 90, QColor(0x1A, 0x2B, 0x3C));
        p.setBrush(QColor(0xFF, 0xE0, 0x66));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(250, 40), 22, 22);
        return image;
    }

    class ColourToolsShots : public ThemeFixture {
    protected:
        void save(QWidget* w, const QString& name)
        {
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/preview");
            QDir().mkpath(folder);
            // The widget draws itself into the picture: shown is enough.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
            ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
        }
        QList<QWidget*> chipsFor(const QList<quint32>& colours, int picked)
        {
            QList<QWidget*> chips;
            for (qsizetype i = 0; i < colours.size(); ++i)
                chips.append(new ColorChip(colours[i], i < picked));
            return chips;
        }
    };

    TEST_F(ColourToolsShots, LoupeAndPaletteInEveryLook)
    {
        const QImage picture = colourShotPicture();
        const QList<quint32> palette = ImagePalette::colors(picture, 8);
        ASSERT_GE(palette.size(), 4);
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);

            CanvasWidget host;
            host.resize(520, 400);
            auto* view = new QLabel(&host);
            view->setGeometry(20, 20, 480, 300);
            view->setAlignment(Qt::AlignCenter);
            view->setPixmap(QPixmap::fromImage(picture.scaled(480, 300, Qt::KeepAspectRatio)));
            auto* picker = new PixelPicker(view);
            picker->setGeometry(view->rect());
            picker->setImage(picture);
            auto* row = new EyedropperRow(&host);
            row->strip()->setMaxWidth(440);
            QList<quint32> colours { 0xABCDEF };
            colours += palette;
            row->strip()->set(chipsFor(colours, 1), true);
            row->dropperButton()->setSelected(true);
            row->adjustSize();
            row->move(20, 340);
            host.show();
            picker->pointAt({ 300, 150 });
            save(&host, QStringLiteral("loupe-palette") + suffix);
            // Each chip's dot shows its colour.
            const QImage shot = host.grab().toImage();
            for (QWidget* w : row->strip()->chips()) {
                auto* chip = qobject_cast<ColorChip*>(w);
                ASSERT_TRUE(chip);
                const QPoint dot = chip->mapTo(&host, QPoint(15, chip->height() / 2));
                if (!row->geometry().contains(dot) || w->mapTo(row->strip(), QPoint(22, 0)).x() > row->strip()->width())
                    continue; // scrolled out of view
                EXPECT_EQ(QColor(shot.pixel(dot)).rgb() & 0xFFFFFF, chip->value()) << chip->hex().toStdString();
            }

            // Near the bottom right the loupe turns above and to the left; the widest zoom has no grid.
            for (int i = 0; i < 3; ++i) {
                QWheelEvent event(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), {}, { 0, -120 }, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(picker, &event);
            }
            picker->pointAt({ 420, 270 });
            row->strip()->page(1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Motion::isAnimating(row->strip()->scroll(), "offset"); }, 5000))
                << "the page turn ends";
            save(&host, QStringLiteral("loupe-wide-paged") + suffix);
        }
    }

    TEST_F(ColourToolsShots, ScreenOverlayWithItsPill)
    {
        QImage screen(640, 360, QImage::Format_RGB32);
        screen.fill(QColor(0xE8, 0xE4, 0xDC));
        {
            QPainter p(&screen);
            p.drawImage(QRect(60, 60, 320, 200), colourShotPicture());
        }
        ScreenOverlay overlay(QRect(0, 0, 640, 360), 28, screen);
        overlay.show();
        overlay.picker()->pointAt({ 150, 120 });
        save(&overlay, QStringLiteral("screen-overlay"));

        // On 640 points the hint takes two lines inside the dark pill: both lines carry white text, and the pill
        // ends inside the screen.
        const QImage shot = overlay.grab().toImage();
        const QRect pill = overlay.pill()->geometry();
        EXPECT_LE(pill.right(), 640 - 16);
        EXPECT_LT(QColor(shot.pixel(pill.left() + 6, pill.center().y())).lightness(), 60) << "the pill's fill";
        const int lineHeight = QFontMetrics(overlay.pill()->font()).lineSpacing();
        for (const int band : { pill.center().y() - lineHeight / 2, pill.center().y() + lineHeight / 2 }) {
            int white = 0;
            for (int x = pill.left() + 16; x < pill.right() - 16; ++x)
                for (int y = band - 4; y <= band + 4; ++y)
                    white += QColor(shot.pixel(x, y)).lightness() > 200 ? 1 : 0;
            EXPECT_GT(white, 20) << "text on the line around y " << band;
        }
    }

} // namespace
} // namespace velmo::test
