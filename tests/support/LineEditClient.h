#pragma once

#include <QProcess>
#include <QTest>
#include <memory>

namespace velmo::test {

// The line-edit helper, a plain Qt line edit standing in for another application: started on an X server, shown
// and given the focus; its window and its text are followed through what it reports.
class LineEditClient {
public:
    // Starts `program` on the X server that `environment` names and gives its window the focus itself (the server
    // may have no window manager). Null when it did not come up.
    static std::unique_ptr<LineEditClient> start(const QString& program, const QProcessEnvironment& environment)
    {
        auto edit = std::unique_ptr<LineEditClient>(new LineEditClient);
        edit->m_process.setProcessEnvironment(environment);
        edit->m_process.start(program, {});
        if (!edit->m_process.waitForStarted(10000))
            return nullptr;
        LineEditClient* raw = edit.get();
        if (!QTest::qWaitFor(
                [raw] {
                    raw->pump();
                    return !raw->window.isEmpty();
                },
                20000))
            return nullptr;
        QProcess focus;
        focus.setProcessEnvironment(environment);
        focus.start(
            QStringLiteral("xdotool"), { QStringLiteral("windowfocus"), QStringLiteral("--sync"), raw->window });
        focus.waitForFinished(20000);
        return edit;
    }
    ~LineEditClient()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void pump()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
            if (line.startsWith(QLatin1String("text:")))
                text = line.mid(5);
            else if (line.startsWith(QLatin1String("ready ")))
                window = line.mid(6);
        }
    }
    bool waitForText(const QString& wanted)
    {
        return QTest::qWaitFor(
            [&] {
                pump();
                return text == wanted;
            },
            15000);
    }
    qint64 pid() const { return m_process.processId(); }

    QProcess* const process = &m_process;
    QString window;
    QString text;

private:
    LineEditClient() = default;
    QProcess m_process;
};

} // namespace velmo::test
