// The key stream on the suite's shared X server, where the test's own Qt windows live: keys typed into
// them are left out. (The key tests that need no window of ours run on servers of their own.)
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11SyntheticKeys.h"
#include "support/TestPrograms.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace velmo::test {
namespace {

    std::optional<QByteArray> keyStreamRunTool(const QString& program, const QStringList& args)
    {
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput().trimmed();
    }

    // Keys typed into the program's own windows are not the user's typing in other applications: the key stream
    // leaves them out, on the display the program's windows live on, and reports the same keys typed elsewhere.
    TEST(KeyStreamOwnWindowsX11Test, KeysTypedIntoOurOwnWindowsAreLeftOut)
    {
        auto ownKeys = std::make_shared<X11SyntheticKeys>();
        auto created = X11KeyStream::create(ownKeys);
        ASSERT_TRUE(created.has_value()) << created.error().toStdString();
        std::unique_ptr<X11KeyStream> stream = std::move(*created);
        QList<KeyEvent> seen;
        QObject receiver;
        QObject::connect(stream.get(), &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& e) { seen.append(e); });
        ASSERT_TRUE(stream->start());

        QLineEdit ours;
        ours.setWindowTitle(QStringLiteral("velmo own window"));
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
        const QString ourWindow = QString::number(ours.winId());
        ASSERT_TRUE(keyStreamRunTool(QStringLiteral("xdotool"), { "windowfocus", "--sync", ourWindow }));
        ASSERT_TRUE(keyStreamRunTool(QStringLiteral("xdotool"), { "type", "--delay", "20", "secret" }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ours.text() == QLatin1String("secret"); }, 10000))
            << ours.text().toStdString();

        QProcess foreign;
        foreign.start(lineEditHelperPath(), {});
        ASSERT_TRUE(foreign.waitForStarted(10000));
        QByteArray window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = keyStreamRunTool(QStringLiteral("xdotool"), { "search", "--name", "velmo line edit helper" })
                             .value_or(QByteArray())
                             .split('\n')
                             .value(0);
                return !window.isEmpty();
            },
            20000));
        ASSERT_TRUE(
            keyStreamRunTool(QStringLiteral("xdotool"), { "windowfocus", "--sync", QString::fromLatin1(window) }));
        ASSERT_TRUE(keyStreamRunTool(QStringLiteral("xdotool"), { "type", "--delay", "20", "ok" }));
        // The foreign keys come after those typed into our window: when they are all there is, ours were left out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 10000)) << seen.size();
        ASSERT_EQ(seen.size(), 2) << "keys reported from our own window";
        EXPECT_EQ(seen[0].text, "o");
        EXPECT_EQ(seen[1].text, "k");
        QObject::disconnect(stream.get(), nullptr, &receiver, nullptr);
        foreign.kill();
        foreign.waitForFinished(5000);
    }

} // namespace
} // namespace velmo::test
