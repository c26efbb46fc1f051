// The bubble's window under a real window manager (openbox): shown above the shelf without taking the
// keyboard focus, taking it only for editing, and handing it back to the shelf when it closes.
#include "PreviewFixture.h"
#include "support/RequiredTool.h"
#include "support/SuiteWindowManager.h"

#include <QProcess>
#include <QTest>
#include <QTextEdit>

namespace velmo::test {

namespace {
    // The X window ids of the managed windows, bottom to top.
    QList<quint64> previewFocusStacking()
    {
        QProcess p;
        p.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
        p.waitForFinished(5000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QList<quint64> ids;
        for (const QString& part : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.append(part.trimmed().toULongLong(nullptr, 16));
        return ids;
    }

    // The window the window manager made active, from the root window.
    quint64 previewFocusActive()
    {
        QProcess p;
        p.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") });
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput())
            .section(QLatin1Char('#'), 1)
            .trimmed()
            .toULongLong(nullptr, 16);
    }

    bool previewFocusWaitFor(const std::function<bool()>& done, int ms = 3000) { return QTest::qWaitFor(done, ms); }
} // namespace

class PreviewFocusX11Test : public PreviewFixture {
protected:
    static void SetUpTestSuite() { s_wm = startSuiteWindowManager(); }
    static void TearDownTestSuite() { stopSuiteWindowManager(s_wm); }
    void SetUp() override
    {
        VELMO_REQUIRE_TOOL(s_wm, "openbox");
        PreviewFixture::SetUp();
        shelf = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
        shelf->setGeometry(0, 520, 1280, 280);
        shelf->show();
        shelf->activateWindow();
        ASSERT_TRUE(previewFocusWaitFor([this] { return shelf->isActiveWindow(); }));
    }
    static inline QProcess* s_wm = nullptr;
};

TEST_F(PreviewFocusX11Test, ShownAboveTheShelfWithoutTakingTheFocusWhichOnlyEditingTakes)
{
    const Clip clip = stored(QStringLiteral("typed here"));
    bubble->show(clip, QRect(300, 550, 220, 220), shelf.get());
    ASSERT_TRUE(previewFocusWaitFor([this] { return bubble->panel()->isVisible(); }));
    // Once the window manager lists the bubble it has taken it in, and any focus it gives a new window it has
    // given by then.
    ASSERT_TRUE(previewFocusWaitFor(
        [this] { return previewFocusStacking().contains(quint64(bubble->panel()->winId())); }, 5000));
    EXPECT_EQ(previewFocusActive(), quint64(shelf->winId()));
    EXPECT_TRUE(shelf->isActiveWindow());
    EXPECT_FALSE(bubble->isActive());
    const QList<quint64> stacking = previewFocusStacking();
    const qsizetype shelfAt = stacking.indexOf(quint64(shelf->winId()));
    const qsizetype bubbleAt = stacking.indexOf(quint64(bubble->panel()->winId()));
    ASSERT_GE(shelfAt, 0);
    ASSERT_GE(bubbleAt, 0);
    EXPECT_GT(bubbleAt, shelfAt); // above the shelf
    EXPECT_EQ(bubble->panel()->frameGeometry().bottom() + 1, 520 - 6);

    settleBubble();
    bubble->setEditing(true);
    ASSERT_TRUE(previewFocusWaitFor([this] { return bubble->isActive(); }));
    QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral(" and more") });
    ASSERT_TRUE(previewFocusWaitFor(
        [this] { return bubble->textView()->toPlainText() == QStringLiteral("typed here and more"); }));

    // A close that began while the bubble had the focus gives it back to the shelf.
    bubble->close(true);
    scheduler.advance(PreviewBubble::closeDuration);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_TRUE(previewFocusWaitFor([this] { return shelf->isActiveWindow(); }));
    EXPECT_EQ(storedTexts().count(QStringLiteral("typed here and more")), 0); // closing saves nothing
}

} // namespace velmo::test
