#pragma once

#include "platform/KeyStream.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTest>

namespace velmo::test {

// Returns once the key stream records the keys typed on the test X server (the server starts recording when
// it has handled the stream's request, a moment after start(); keys typed before then go unseen): Escape,
// which types nothing, is pressed with xdotool until the stream reports one. False when none arrives.
inline bool waitForKeyStreamRecording(KeyStream& stream, int timeoutMs = 15'000)
{
    bool seen = false;
    QObject receiver;
    QObject::connect(&stream, &KeyStream::keyDown, &receiver, [&seen](const KeyEvent& event) {
        if (event.keysym == Keysym::escape)
            seen = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!seen && clock.elapsed() < timeoutMs) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Escape") });
        if (!xdotool.waitForFinished(10'000) || xdotool.exitCode() != 0)
            return false;
        // Polled, not slept: it ends as soon as the key is reported.
        (void)QTest::qWaitFor([&seen] { return seen; }, 250);
    }
    return seen;
}

} // namespace velmo::test
