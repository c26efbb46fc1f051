#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace velmo {

// One HTTP/1.1 request to a service on this computer, its answer's body read as a stream. Written by hand for the
// local model service's stream: Qt's own HTTP stack reads ahead without bound on a thread of its own while the
// GUI thread is busy, and waits out its time limit on a chunked body that breaks its form. This one holds at
// most `readAhead` bytes the caller has not taken (the rest waits in the system's socket), reads at most
// `maxBytes` in all (head, framing and body alike), and ends at the first byte that breaks the form; the framing
// of a chunked body (size lines, extensions, trailers) may not outgrow the body it carries. GUI thread.
class LoopbackHttpStream final : public QObject {
    Q_OBJECT
public:
    enum class End {
        complete, // the whole body arrived
        broken, // the answer broke off or broke the form of HTTP
        failed, // no answer: no connection, or it closed before a status line
    };
    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    // A chunk's size line, extensions included, and the trailer section after the last chunk.
    static constexpr qsizetype maxChunkLineBytes = 1024;
    static constexpr qsizetype maxTrailerBytes = 8 * 1024;

    LoopbackHttpStream(const QHostAddress& host, quint16 port, const QByteArray& method, const QByteArray& path,
        const QByteArray& body, qint64 readAhead, qint64 maxBytes, QObject* parent = nullptr);

    // Every byte read from the connection so far.
    qint64 bytesRead() const { return m_read; }
    ~LoopbackHttpStream() override;

    // The answer's status; 0 before its head arrived.
    int status() const { return m_status; }
    // Closes the connection; nothing is reported afterwards.
    void abort();

Q_SIGNALS:
    // A piece of the body, with any chunked framing taken off.
    void bodyRead(const QByteArray& bytes);
    void ended(LoopbackHttpStream::End end);

private:
    enum class State { head, length, chunkSize, chunkData, chunkEnd, trailers, untilClose, done };

    void readSocket();
    // Takes what it can of m_pending; false once the stream has ended (or was aborted by a receiver).
    bool consume();
    bool readHead();
    bool emitBody(const QByteArray& bytes);
    void finish(End end);
    void closed();

    QTcpSocket* m_socket;
    QByteArray m_pending;
    State m_state = State::head;
    int m_status = 0;
    qint64 m_remaining = 0; // of the body (length) or of the chunk (chunk data)
    qint64 m_maxBytes;
    qint64 m_read = 0;
    qint64 m_bodyBytes = 0;
    qsizetype m_trailerBytes = 0;
    bool m_ended = false;
};

} // namespace velmo
