/*
 * Checks hot key registration on a private X server, with two services on the same display acting
 * as competing X clients. Key strokes come from xdotool and so pass through the server; the
 * service that holds the combination answers with its pressed signal, which the tests await in the
 * event loop. One test follows a clash from refusal to release, the other has two ids share one
 * combination within a single client.
 */
#include "platform/x11/X11HotKeyService.h"

#include "support/PrivateXServer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

constexpr quint32 kSpace = 0x20;
constexpr quint32 kF7 = 0xffc4;

class HotKeyX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isValid());
        auto a = X11HotKeyService::create(x.display());
        ASSERT_TRUE(a.has_value()) << a.error().toStdString();
        service = std::move(*a);
        // Another X client on its own connection.
        auto b = X11HotKeyService::create(x.display());
        ASSERT_TRUE(b.has_value());
        other = std::move(*b);
    }
    bool key(const QString& keys) { return x.run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys }); }

    // Declared before the services so that it is destroyed after them: members go in reverse
    // order, and both services are connected to this server.
    PrivateXServer x;
    std::unique_ptr<X11HotKeyService> service;
    std::unique_ptr<X11HotKeyService> other;
};

TEST_F(HotKeyX11Test, AClashIsReportedAsTaken)
{
    const KeyModifiers altShift = KeyModifiers(KeyModifier::alt) | KeyModifier::shift;
    ASSERT_EQ(other->registerHotKey(1, kSpace, altShift), HotKeyService::Result::registered);
    EXPECT_EQ(service->registerHotKey(1, kSpace, altShift), HotKeyService::Result::taken);
    // Id 2 is unused, so this refusal is about the key and not the id.
    EXPECT_EQ(service->registerHotKey(2, 0x1008ff99, {}), HotKeyService::Result::noSuchKey);

    QSignalSpy mine(service.get(), &HotKeyService::pressed);
    QSignalSpy theirs(other.get(), &HotKeyService::pressed);
    ASSERT_TRUE(key(QStringLiteral("alt+shift+space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return theirs.size() == 1; }, 5000));
    EXPECT_EQ(mine.size(), 0);

    // Once the other client lets go, the combination is free.
    other->unregisterHotKey(1);
    ASSERT_EQ(service->registerHotKey(3, kSpace, altShift), HotKeyService::Result::registered);
    ASSERT_TRUE(key(QStringLiteral("alt+shift+space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mine.size() == 1; }, 5000));
    // The spy keeps one argument list per signal, so [0][0] is the id of the first press: 3, not
    // the refused 1 or 2.
    EXPECT_EQ(mine[0][0].toUInt(), 3u);
    // An id in use is not registered twice.
    EXPECT_EQ(service->registerHotKey(3, kF7, {}), HotKeyService::Result::unavailable);
}

TEST_F(HotKeyX11Test, TwoIdsOnOneCombinationKeepTheGrabUntilBothLetGo)
{
    QSignalSpy pressed(service.get(), &HotKeyService::pressed);
    ASSERT_EQ(service->registerHotKey(1, kF7, {}), HotKeyService::Result::registered);
    ASSERT_EQ(service->registerHotKey(2, kF7, {}), HotKeyService::Result::registered);
    // The key must stay grabbed for id 2, and the single press below is reported once, as 2.
    service->unregisterHotKey(1);
    ASSERT_TRUE(key(QStringLiteral("F7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }, 5000));
    EXPECT_EQ(pressed[0][0].toUInt(), 2u);
    service->unregisterHotKey(2);
    // Now another client may take it.
    EXPECT_EQ(other->registerHotKey(1, kF7, {}), HotKeyService::Result::registered);
}

} // namespace
