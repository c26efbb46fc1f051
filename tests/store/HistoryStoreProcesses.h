#pragma once

#include "HistoryStoreTestSupport.h"

#include <QProcess>
#include <QStandardPaths>

namespace velmo::test {

// The store in a process of its own, fed one item per line, as the program holds its history.
class LineWriter {
public:
    explicit LineWriter(const QString& path)
    {
        m_process.start(QStringLiteral(VELMO_BINARY_DIR "/tests/store/store_writer"), { path, "--lines" });
        EXPECT_TRUE(m_process.waitForStarted(10'000));
        EXPECT_EQ(nextLine(), "open");
    }
    ~LineWriter()
    {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
    // The writer's answer for one item: "stored <text>" or "failed <sentence>".
    QByteArray store(const QByteArray& text)
    {
        m_process.write(text + '\n');
        return nextLine();
    }
    void kill()
    {
        m_process.kill(); // SIGKILL: nothing of the writer runs after it
        m_process.waitForFinished(10'000);
    }

private:
    QByteArray nextLine()
    {
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(30'000);
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

// The real sqlite3 program, kept running so that it can hold a lock while the writer works.
class OutsideShell {
public:
    explicit OutsideShell(const QString& path)
    {
        m_process.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), { path });
        EXPECT_TRUE(m_process.waitForStarted(10'000));
    }
    ~OutsideShell()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
    }
    // Runs the statements and waits until their last line of output, "done", has come.
    QByteArray run(const QByteArray& statements)
    {
        m_process.write(statements + "\nSELECT 'done';\n");
        QByteArray out;
        while (!out.contains("done\n") && m_process.state() == QProcess::Running && m_process.waitForReadyRead(30'000))
            out += m_process.readAllStandardOutput();
        return out;
    }
    void quit()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(30'000);
    }

private:
    QProcess m_process;
};

} // namespace velmo::test
