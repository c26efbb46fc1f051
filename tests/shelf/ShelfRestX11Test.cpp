// A night-look shelf left open on a real X server comes to rest: once the focused card's ring has made its turn
// and the show's fades are over, nothing in the window is painted again, no animation runs and no frame is asked
// for, whatever the X server still delivers (exposes, focus, pointer).
#include "ShelfFixture.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/strip/CardStrip.h"
#include "support/FakeDesktopAppearance.h"
#include "theme/MetalRing.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"

#include <QAbstractAnimation>
#include <QTest>

namespace velmo::test {
namespace {

    // Counts the paint events of one window's widgets.
    class ShelfRestPaintCounter final : public QObject {
    public:
        explicit ShelfRestPaintCounter(QWidget* window)
            : m_window(window)
        {
            qApp->installEventFilter(this);
        }
        ~ShelfRestPaintCounter() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget == m_window || m_window->isAncestorOf(widget)) {
                    ++paints;
                    painted.insert(QString::fromLatin1(widget->metaObject()->className()));
                }
            }
            return false;
        }
        int paints = 0;
        QSet<QString> painted;

    private:
        QWidget* m_window;
    };

    int shelfRestRunningAnimations(QWidget* window)
    {
        int running = 0;
        for (QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>())
            running += a->state() == QAbstractAnimation::Running ? 1 : 0;
        return running;
    }

    class ShelfRestX11Test : public ShelfFixture { };

    TEST_F(ShelfRestX11Test, AnOpenNightShelfPaintsNothingOnceItHasSettled)
    {
        FakeDesktopAppearance desktop;
        VelmoTheme::setDesktop(&desktop);
        VelmoTheme::apply(QStringLiteral("night"));
        ThemeClock::set(&scheduler);
        ShelfController& panel = shownShelf(6);
        QWidget* window = panel.window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ClipCell* first = panel.collection()->cellForIndex(0);
        ASSERT_TRUE(first && first->card());
        MetalRing* ring = first->card()->metal();
        ASSERT_NE(ring, nullptr) << "the focused card wears its ring in the night look";
        EXPECT_FALSE(ring->atRest()) << "it turns after the show";

        // The ring's turn on the theme's clock, the show's fades on the real one.
        ShelfRestPaintCounter counter(window);
        run(int(MetalRing::kTurnFor.count()) / 2);
        EXPECT_GT(counter.paints, 0) << "the ring's frames are painted while it turns";
        run(int(MetalRing::kTurnFor.count()) / 2 + 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shelfRestRunningAnimations(window) == 0; }, 5000));
        ASSERT_TRUE(ring->atRest());
        QCoreApplication::processEvents();

        counter.paints = 0;
        counter.painted.clear();
        const quint64 frames = ring->frames();
        const std::size_t wakeUps = scheduler.ranCount();
        run(5000);
        // Whatever the X server still has to say arrives in this time; nothing of it may paint.
        EXPECT_FALSE(QTest::qWaitFor([&] { return counter.paints > 0; }, 1000))
            << "painted: " << QStringList(counter.painted.values()).join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(ring->frames(), frames) << "frames asked for by a settled shelf";
        EXPECT_EQ(scheduler.ranCount(), wakeUps) << "wake-ups of a settled shelf";
        EXPECT_EQ(shelfRestRunningAnimations(window), 0);

        ThemeClock::set(nullptr);
        VelmoTheme::apply(QStringLiteral("light"));
        VelmoTheme::setDesktop(nullptr);
    }

} // namespace
} // namespace velmo::test
