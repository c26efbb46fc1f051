#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace velmo::test {

// Another application under a drag out of the shelf (velmo_drop_target, tests/shelf/drop_target.cpp): one window
// of the given class at the given place that accepts or declines drops, and the real pointer motion of a drag
// onto it. Its lines are collected as they come. GUI thread.
class DropTargetApp {
public:
    // `mode` is accept or decline.
    DropTargetApp(const QString& klass, const QString& mode, QRect frame)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VELMO_BINARY_DIR "/tests/shelf/velmo_drop_target"),
            { klass, mode, QString::number(frame.x()), QString::number(frame.y()), QString::number(frame.width()),
                QString::number(frame.height()) });
        EXPECT_TRUE(m_process.waitForStarted(10000));
        EXPECT_TRUE(waitFor(QStringLiteral("ready")));
    }
    ~DropTargetApp()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    DropTargetApp(const DropTargetApp&) = delete;
    DropTargetApp& operator=(const DropTargetApp&) = delete;

    qint64 pid() const { return m_process.processId(); }

    // The first line beginning with `prefix`, waited for.
    std::optional<QString> waitFor(const QString& prefix, int ms = 15000)
    {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                read();
                for (const QString& line : std::as_const(m_lines))
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    QStringList lines()
    {
        read();
        return m_lines;
    }
    // How many lines so far begin with `prefix`.
    int count(const QString& prefix)
    {
        read();
        return int(std::count_if(
            m_lines.cbegin(), m_lines.cend(), [&](const QString& line) { return line.startsWith(prefix); }));
    }

    // Real pointer motion (xdotool): presses at `from`, moves in steps to `to` and lets go there, `escape` holding
    // Escape down as the button goes up. The button goes up only once this application has seen the drag come
    // over it (its XDND enter) and has been told of a later move there: the dragging side sends a move only after
    // it has the answer to the one before, so by then it knows whether this application takes the drop. Returns
    // once the button is up; false when the drag never came over (the button goes up after 20 s all the same).
    // The drag runs in the dragging side's own event loop, in which this follows the pointer and the lines.
    bool dragOnto(QPoint from, QPoint to, bool escape = false)
    {
        const int entersBefore = count(QStringLiteral("enter "));
        QProcess moves;
        QProcess nudge;
        QProcess release;
        bool released = false;
        int oversBeforeNudge = -1;
        QElapsedTimer clock;
        clock.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (released || moves.state() != QProcess::NotRunning || nudge.state() != QProcess::NotRunning)
                return;
            const bool entered = count(QStringLiteral("enter ")) > entersBefore;
            const bool answered = entered && oversBeforeNudge >= 0 && count(QStringLiteral("over")) > oversBeforeNudge;
            if (entered && !answered && clock.elapsed() < 20000) {
                // A small move there and back, until this application hears of one.
                oversBeforeNudge = count(QStringLiteral("over"));
                nudge.start(QStringLiteral("xdotool"),
                    { "mousemove_relative", "--", "2", "0", "sleep", "0.05", "mousemove_relative", "--", "-2", "0" });
                return;
            }
            if (!entered && clock.elapsed() < 20000)
                return;
            released = true;
            QStringList args;
            if (escape)
                args << "keydown"
                     << "Escape"
                     << "sleep"
                     << "0.2";
            args << "mouseup"
                 << "1";
            if (escape)
                args << "sleep"
                     << "0.3"
                     << "keyup"
                     << "Escape";
            release.start(QStringLiteral("xdotool"), args);
        });
        tick.start(30);
        QStringList args { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
            "mousedown", "1", "sleep", "0.3" };
        for (int i = 1; i <= 8; ++i) {
            const QPoint p = from + (to - from) * i / 8;
            args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                 << "0.12";
        }
        moves.start(QStringLiteral("xdotool"), args);
        const bool up = QTest::qWaitFor(
            [&] { return released && release.state() == QProcess::NotRunning && release.exitCode() == 0; }, 40000);
        tick.stop();
        return up && count(QStringLiteral("enter ")) > entersBefore;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }

    QProcess m_process;
    QStringList m_lines;
};

} // namespace velmo::test
