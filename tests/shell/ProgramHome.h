#pragma once

// What the tests of the built program share: a private home with the folders the program uses, the
// environment that points the program there, and a look into its history file from another process.
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <sqlite3.h>
#include <sys/stat.h>

namespace velmo::test {

// The configuration, data, cache, runtime (0700) and temporary folders below `home`.
inline bool makeProgramHome(const TempDir& home)
{
    for (const char* sub : { "config", "data", "cache", "runtime", "tmp" })
        if (!QDir().mkpath(home.filePath(QString::fromLatin1(sub))))
            return false;
    return ::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700) == 0;
}

inline QProcessEnvironment programEnvironment(QProcessEnvironment env, const TempDir& home)
{
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.velmo.shell*=true"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    return env;
}

// openbox on the test's own X server: true once it owns the screen (a real EWMH window manager gives the
// program's windows focus and activation as on a desktop).
inline bool startWindowManager(PrivateXServer& x, QProcess& wm)
{
    wm.setProcessEnvironment(x.environment());
    wm.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!wm.waitForStarted(10000))
        return false;
    return QTest::qWaitFor(
        [&] {
            return !x.output(QStringLiteral("xprop"),
                         { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                        .contains(QLatin1String("not found"));
        },
        10000);
}

// Ends what a test started: asked to end first, killed when it does not.
inline void endProcesses(std::initializer_list<QProcess*> processes)
{
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

// Rows of a query on the history file, read as another process would (read-only).
inline QStringList historyRows(const QString& file, const char* sql)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return { QStringLiteral("<cannot open>") };
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    } else {
        out << QStringLiteral("<error %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

} // namespace velmo::test
