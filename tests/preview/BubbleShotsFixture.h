#pragma once

#include "PreviewFixture.h"
#include "platform/VideoPlayerFactory.h"
#include "platform/freedesktop/PortalDesktopAppearance.h"
#include "platform/media/QtVideoPlayer.h"
#include "platform/x11/X11Compositor.h"
#include "preview/BubbleShape.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <memory>

namespace velmo::test {

// A picture with some structure: a sky gradient, a sun and two hills.
inline QImage bubbleShotsPicture(int w, int h)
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

// A shelf standing in for the real one: the canvas colour along the bottom of the screen, with card outlines.
class BubbleShotsShelf final : public QWidget {
public:
    BubbleShotsShelf()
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

// The media module's real player, for the bubble's video body.
class BubbleShotsVideoPlayers final : public VideoPlayerFactory {
public:
    std::unique_ptr<VideoPlayer> open(const QString& path) override
    {
        return std::make_unique<QtVideoPlayer>(path, std::chrono::seconds(20));
    }
};

// Pictures of the bubble as the screen shows it, over a stand-in shelf along the bottom of the 1280 × 800 test
// screen, saved into the build tree to be looked at. Without a compositor by default; startCompositor() runs picom
// over a busy background picture. Each picture is taken once the screen shows what the windows drew.
class BubbleShotsFixture : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        // Without a compositor under Xvfb: the window is cut to the outline.
        m_desktop.setCompositing(false);
        m_desktop.setReduceTransparency(true);
        shelf = std::make_unique<BubbleShotsShelf>();
        shelf->setGeometry(0, 800 - 280, 1280, 280);
        shelf->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shelf.get()));
    }

    void TearDown() override
    {
        if (bubble)
            bubble->close(false);
        stopCompositor();
        PreviewFixture::TearDown();
    }

    // A WebM movie file copied as an application copies its bytes.
    Clip storedVideo(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return storedPayload(
            ClipboardPayload({ { Representation { QStringLiteral("org.webmproject.webm"), file.readAll() } } }));
    }

    // A card of the stand-in shelf, for the bubble to point at.
    QRect shotsCard() const { return QRect(300, shelf->y() + 30, 220, 220); }

    // Runs picom over a busy picture filling the screen, and takes the desktop's word on compositing and
    // transparency from the program's own desktop reader. False (the test skips) when picom is not installed.
    bool startCompositor()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("picom")).isEmpty())
            return false;
        m_background = std::make_unique<QLabel>();
        m_background->setWindowFlags(Qt::FramelessWindowHint);
        m_background->setPixmap(QPixmap::fromImage(bubbleShotsPicture(1280, 800)));
        m_background->setGeometry(0, 0, 1280, 800);
        m_background->show();
        m_picom = std::make_unique<QProcess>();
        m_picom->start(QStringLiteral("picom"),
            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--no-fading-openclose"),
                QStringLiteral("--shadow") });
        EXPECT_TRUE(m_picom->waitForStarted(5000));
        // picom takes the compositing manager's selection once it composites the screen.
        X11Compositor compositor;
        PortalDesktopAppearance desktop(compositor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.compositing(); }, 10'000)) << "picom composites";
        m_desktop.setCompositing(true);
        m_desktop.setReduceTransparency(desktop.reduceTransparency());
        EXPECT_TRUE(waitUntilOnScreen(m_background.get())) << "picom shows the background";
        shelf->raise();
        EXPECT_TRUE(waitUntilOnScreen(shelf.get())) << "picom shows the shelf over it";
        return true;
    }

    void stopCompositor()
    {
        if (m_picom) {
            m_picom->terminate();
            m_picom->waitForFinished(3000);
            m_picom.reset();
        }
        m_background.reset();
    }

    static QImage screenArea(const QRect& area)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Waits until the screen shows `window` as it draws itself: nearly all points of a grid over its inside
    // (clear of its rounded corners and of `skip`: parts drawn by another program or the GPU, or windows over it) match
    // its own rendering. The window's own animations must have ended first.
    static bool waitUntilOnScreen(QWidget* window, const QList<QWidget*>& skip = {}, int timeoutMs = 10'000)
    {
        if (!QTest::qWaitForWindowExposed(window, timeoutMs))
            return false;
        const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
        QList<QRect> skipped;
        for (const QWidget* part : skip)
            if (part)
                skipped.append(
                    part->isWindow() ? part->frameGeometry() : QRect(part->mapToGlobal(QPoint(0, 0)), part->size()));
        const QRect inside = QRect(QPoint(0, 0), window->size()).adjusted(24, 24, -24, -24);
        return QTest::qWaitFor(
            [&] {
                const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QImage screen = screenArea(frame);
                if (screen.size() != drawn.size())
                    return false;
                int points = 0;
                int same = 0;
                for (int y = inside.top(); y <= inside.bottom(); y += 7)
                    for (int x = inside.left(); x <= inside.right(); x += 7) {
                        if (std::any_of(skipped.begin(), skipped.end(),
                                [&](const QRect& r) { return r.contains(frame.topLeft() + QPoint(x, y)); }))
                            continue;
                        ++points;
                        same += drawn.pixel(x, y) == screen.pixel(x, y) ? 1 : 0;
                    }
                // A text cursor may blink between the two pictures.
                return points > 0 && same >= points * 97 / 100;
            },
            timeoutMs);
    }

    // Waits for the bubble's opening to end and the screen to show it, then takes the screen around it (and
    // around `also`, another window of it) into screenshots/<folder>/<name>.png.
    QImage shoot(const QString& folder, const QString& name, QWidget* also = nullptr, QWidget* skip = nullptr)
    {
        settleBubble();
        // Its opening, a move to another size and the crossfade of its content have ended.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const BubblePanel* panel = bubble->panel();
                return panel->windowOpacity() == 1.0 && bubble->shape()->growScale() == 1.0
                    && !Motion::isAnimating(panel, "geometry") && panel->geometry() == bubble->frame()
                    && panel->findChildren<QWidget*>(QStringLiteral("velmo.motion.crossfade")).isEmpty();
            },
            10'000))
            << "the bubble's animations end";
        // The other window may lie over the bubble.
        EXPECT_TRUE(waitUntilOnScreen(bubble->panel(), { skip, also })) << name.toStdString();
        if (also) {
            EXPECT_TRUE(waitUntilOnScreen(also)) << name.toStdString();
        }
        QRect area = bubble->panel()->frameGeometry().adjusted(-20, -20, 20, 20);
        if (also)
            area = area.united(also->frameGeometry().adjusted(-10, -10, 10, 10));
        m_shot = screenArea(area);
        m_shotArea = area;
        const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/") + folder;
        QDir().mkpath(shots);
        EXPECT_TRUE(m_shot.save(shots + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
        return m_shot;
    }

    // The colour of the last shot at a point of a widget, in the widget's coordinates.
    QColor shotColour(const QWidget* widget, QPoint at) const
    {
        return m_shot.pixelColor(widget->mapToGlobal(at) - m_shotArea.topLeft());
    }
    // The colour of the last shot at a point of the screen.
    QColor shotColourAt(QPoint global) const { return m_shot.pixelColor(global - m_shotArea.topLeft()); }

    static bool shotsNear(const QColor& a, const QColor& b, int tolerance = 3)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Checks the last shot where it matters: outside the body's rounded top corners what lies behind the bubble
    // shows (with the compositor, its background picture), at the body's left edge halfway down its surface
    // colour, and the title and `inked` (a part showing text) carry ink well apart from that surface.
    void expectBodyDrawn(const QString& name, const QWidget* inked)
    {
        SCOPED_TRACE(name.toStdString());
        const BubbleShape* shape = bubble->shape();
        ASSERT_EQ(shape->caretSide(), CaretSide::bottom) << "the bubble stands above the shelf";
        const QPainterPath outline = shape->currentPath();
        const QRectF body = outline.boundingRect();
        const QColor surface = shape->fillColor();
        ASSERT_EQ(surface.alpha(), 255) << "no blur behind: the body is opaque";
        const QImage background = bubbleShotsPicture(1280, 800);
        for (const QPointF corner : { body.topLeft() + QPointF(1, 1), body.topRight() + QPointF(-2, 1) }) {
            ASSERT_FALSE(outline.contains(corner));
            const QPoint global = shape->mapToGlobal(corner.toPoint());
            const QColor seen = shotColourAt(global);
            EXPECT_FALSE(shotsNear(seen, surface, 10)) << "the body is cut round at its corners";
            if (m_background) {
                EXPECT_TRUE(shotsNear(seen, background.pixelColor(global), 6))
                    << "the corner at " << global.x() << "," << global.y() << " shows " << seen.name().toStdString()
                    << ", the background " << background.pixelColor(global).name().toStdString();
            }
        }
        const QPoint edge(int(body.left()) + 6, int(body.center().y()));
        const QColor seenSurface = shotColour(shape, edge);
        EXPECT_TRUE(shotsNear(seenSurface, surface))
            << "the surface shows " << seenSurface.name().toStdString() << ", drawn " << surface.name().toStdString();
        for (const QWidget* text : { static_cast<const QWidget*>(bubble->titleLabel()), inked }) {
            if (!text)
                continue;
            const QRect area(text->mapToGlobal(QPoint(0, 0)), text->size());
            int strongest = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    strongest = std::max(strongest, std::abs(shotColourAt({ x, y }).lightness() - surface.lightness()));
            EXPECT_GT(strongest, 100) << text->objectName().toStdString() << ": its ink stands apart from the surface";
        }
    }

    std::unique_ptr<QProcess> m_picom;
    std::unique_ptr<QLabel> m_background;
    QImage m_shot;
    QRect m_shotArea;
};

} // namespace velmo::test
