#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace velmo::test {

// openbox on the test's X server for a whole suite: started before its first test, ended after its last.
// Null when openbox is not installed. `environment` names another server through its DISPLAY.
inline QProcess* startSuiteWindowManager(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return nullptr;
    // openbox runs its --startup command once it manages the screen and takes windows in (the window it names
    // on the root comes earlier, before it is ready to give a new window the focus).
    QTemporaryDir marks;
    const QString ready = marks.filePath(QStringLiteral("openbox-ready"));
    auto* wm = new QProcess;
    wm->setProcessEnvironment(environment);
    wm->start(QStringLiteral("openbox"),
        { QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready });
    wm->waitForStarted(5000);
    const bool started = QTest::qWaitFor([&] { return QFileInfo::exists(ready); }, 10000);
    Q_UNUSED(started) // a suite without a window manager fails on its own checks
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
