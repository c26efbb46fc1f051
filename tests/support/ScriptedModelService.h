#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace velmo::test {

// A local model service speaking the Ollama HTTP API on 127.0.0.1 (an ephemeral port), in the test's own event
// loop: /api/tags lists `models`, /api/generate plays `script`, a list of pieces of the streamed body each sent
// after its delay. Afterwards the answer ends by closing the connection, or, with `hang`, the service goes
// quiet with the connection open; with `silent` it never answers a generate request at all. Helpers make the
// stream's lines. Counts the generate requests and keeps the last one's JSON body.
class ScriptedModelService {
public:
    struct Step {
        QByteArray bytes;
        int delayMs = 0;
    };

    ScriptedModelService()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    // One line of the stream: a piece of the answer.
    static QByteArray piece(const QString& text, bool last = false)
    {
        return QJsonDocument(QJsonObject { { QStringLiteral("model"), QStringLiteral("tiny:latest") },
                                 { QStringLiteral("response"), text }, { QStringLiteral("done"), last } })
                   .toJson(QJsonDocument::Compact)
            + '\n';
    }
    static QByteArray done() { return piece(QString(), true); }
    // A whole answer in pieces, `delayMs` apart, ended.
    static QList<Step> answer(const QStringList& pieces, int delayMs = 0)
    {
        QList<Step> steps;
        for (const QString& p : pieces)
            steps.append({ piece(p), delayMs });
        steps.append({ done(), delayMs });
        return steps;
    }

    QStringList models { QStringLiteral("tiny:latest") };
    int status = 200;
    QList<Step> script = answer({ QStringLiteral("Short"), QStringLiteral(" answer.") });
    bool hang = false;
    bool silent = false;
    int generateCount = 0;
    QJsonObject lastGenerate;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
        if (head.startsWith("GET /api/tags")) {
            QJsonArray list;
            for (const QString& name : models)
                list.append(QJsonObject { { QStringLiteral("name"), name } });
            const QByteArray json = QJsonDocument(QJsonObject { { QStringLiteral("models"), list } }).toJson();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json);
            socket->disconnectFromHost();
            return;
        }
        ++generateCount;
        lastGenerate = QJsonDocument::fromJson(body).object();
        if (silent)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(status)
            + " Reply\r\nContent-Type: application/x-ndjson\r\nConnection: close\r\n\r\n");
        play(socket, script, hang);
    }

    static void play(QPointer<QTcpSocket> socket, QList<Step> steps, bool keepOpen)
    {
        if (!socket)
            return;
        if (steps.isEmpty()) {
            if (!keepOpen)
                socket->disconnectFromHost();
            return;
        }
        const Step step = steps.takeFirst();
        QTimer::singleShot(step.delayMs, socket, [socket, step, steps, keepOpen] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(step.bytes);
            play(socket, steps, keepOpen);
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace velmo::test
