#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace velmo::test {

// openbox on the test's X server for a whole suite: started before its first test, ended after its last.
// Null when openbox is not installed.
inline QProcess* startSuiteWindowManager()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return nullptr;
    auto* wm = new QProcess;
    wm->start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    wm->waitForStarted(5000);
    // It has taken over the screen once the window it names on the root window exists (a window manager ended
    // before may have left the root's property behind, naming a window that is gone).
    auto xprop = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xprop"), args);
        p.waitForFinished(5000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    };
    const bool ready = QTest::qWaitFor(
        [&] {
            const QString check = xprop({ QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                                      .section(QLatin1Char('#'), 1)
                                      .trimmed();
            return !check.isEmpty()
                && !xprop({ QStringLiteral("-id"), check, QStringLiteral("_NET_WM_NAME") }).isEmpty();
        },
        10000);
    Q_UNUSED(ready) // a suite without a window manager fails on its own checks
    return wm;
}

inline void stopSuiteWindowManager(QProcess*& wm)
{
    if (!wm)
        return;
    wm->terminate();
    wm->waitForFinished(3000);
    delete wm;
    wm = nullptr;
}

} // namespace velmo::test
