#pragma once

#include "support/LineEditClient.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {

// An Xvfb server of the test's own (layout switches and held keys must not reach other tests running on
// the shared server), with helpers to run X clients on it: the line-edit helper, xclip, xdotool.
class PrivateXServer {
public:
    // `serverArgs` go to Xvfb after the usual ones (e.g. "-extension", "RECORD" to leave an extension out).
    explicit PrivateXServer(const QStringList& serverArgs = {})
    {
        m_server.start(QStringLiteral("Xvfb"),
            QStringList { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                // A server left without clients (one program ended, the next not yet started) would reset,
                // and a program connecting meanwhile would be refused.
                QStringLiteral("-noreset") }
                + serverArgs);
        if (!m_server.waitForStarted(10000))
            return;
        (void)QTest::qWaitFor(
            [this] { return m_server.canReadLine() || m_server.state() != QProcess::Running; }, 20000);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~PrivateXServer()
    {
        m_edits.clear();
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    bool isValid() const { return !m_display.isEmpty(); }
    QByteArray display() const { return m_display; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Runs a short X client to its end; true when it exited with 0.
    bool run(const QString& program, const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        if (!p.waitForStarted(10000))
            return false;
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Runs a short X client to its end and gives what it printed, trimmed.
    QString output(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Another client copies `text` to the CLIPBOARD (xclip stays as its owner).
    bool copy(const QString& text)
    {
        return run(
            QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, text.toUtf8());
    }

    // The line-edit helper on this server, started, shown and focused; it ends with the server.
    using LineEdit = LineEditClient;
    LineEdit* startLineEdit(const QString& program)
    {
        auto edit = LineEditClient::start(program, environment());
        if (!edit)
            return nullptr;
        m_edits.push_back(std::move(edit));
        return m_edits.back().get();
    }

    qint64 pidOf(LineEdit* edit) const { return edit->pid(); }

private:
    QProcess m_server;
    QByteArray m_display;
    std::vector<std::unique_ptr<LineEditClient>> m_edits;
};

} // namespace velmo::test
