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
    QTest::qWait(600); // let it take over the screen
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
