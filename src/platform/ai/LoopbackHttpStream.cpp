/*
 * Sends one HTTP/1.1 request over a plain TCP socket and hands the response body on in pieces as
 * it arrives. The constructor starts the connection, and socket signals drive the rest: readSocket
 * moves bytes into m_pending, and consume runs them through a state machine for the head and then
 * a body framed by length, by chunks or by the closing connection. Body bytes leave through
 * bodyRead, and finish reports the outcome through ended. Both finish and abort set m_ended, which
 * stops the reading and parsing loops.
 */
#include "platform/ai/LoopbackHttpStream.h"

#include <QList>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace velmo {

namespace {
    constexpr qint64 loopbackStreamPiece = 64 * 1024;
    // Limit for the size of one chunk. Parsing stops at the first value above it, at most 2^44 +
    // 15, so the multiplication by 16 cannot overflow 64 bits.
    constexpr qint64 loopbackStreamMaxChunk = qint64(1) << 40;

    // Gives 15 for both 'f' and 'F', and -1 for anything that is not a hex digit, which is how the
    // chunk parser finds the end of the number.
    int loopbackStreamHexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
} // namespace

LoopbackHttpStream::LoopbackHttpStream(const QHostAddress& host, quint16 port, const QByteArray& method,
    const QByteArray& path, const QByteArray& body, qint64 readAhead, qint64 maxBytes, QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_maxBytes(maxBytes)
{
    // An application-wide Qt proxy would otherwise apply to this socket too.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(readAhead);
    // An IPv6 address has colons of its own, so brackets keep the port apart, as in [::1]:8080.
    const QByteArray hostText = host.protocol() == QAbstractSocket::IPv6Protocol
        ? '[' + host.toString().toLatin1() + ']'
        : host.toString().toLatin1();
    const QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + hostText + ':' + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
    // The request is captured by value because it is written once the connection stands, after the
    // constructor's local is gone.
    connect(m_socket, &QTcpSocket::connected, this, [this, request] { m_socket->write(request); });
    connect(m_socket, &QTcpSocket::readyRead, this, &LoopbackHttpStream::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &LoopbackHttpStream::closed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &LoopbackHttpStream::closed);
    m_socket->connectToHost(host, port);
}

LoopbackHttpStream::~LoopbackHttpStream() { abort(); }

// Ends the stream without emitting ended, unlike finish. The signals are cut first, since aborting
// the socket can emit disconnected and lead back into closed.
void LoopbackHttpStream::abort()
{
    m_ended = true;
    m_state = State::done;
    m_socket->disconnect(this);
    m_socket->abort();
}

void LoopbackHttpStream::readSocket()
{
    // A piece at a time, each taken by the caller before the next is read: what the caller has not taken stays
    // bounded, and the socket's own buffer is bounded by its read-ahead.
    while (!m_ended && m_socket->bytesAvailable() > 0) {
        // The extra byte tells a response of exactly m_maxBytes from a longer one: with a cap of
        // 100 and 100 bytes read, one more is asked for, and its arrival makes 101. The cap counts
        // head and framing too.
        const QByteArray piece = m_socket->read(std::min(loopbackStreamPiece, m_maxBytes - m_read + 1));
        m_read += piece.size();
        if (m_read > m_maxBytes) {
            finish(End::broken);
            return;
        }
        m_pending += piece;
        if (!consume())
            return;
        // What is neither body nor still waiting was head or framing: a chunked body of one-byte chunks with long
        // extensions, or trailers without end, is cut off long before the byte cap.
        const qint64 framing = m_read - m_bodyBytes - m_pending.size();
        // A one-byte chunk such as "1\r\nx\r\n" costs five framing bytes and earns one, so about
        // maxHeadBytes / 4 of them use up the allowance.
        if (framing > maxHeadBytes + m_bodyBytes) {
            finish(End::broken);
            return;
        }
    }
}

void LoopbackHttpStream::closed()
{
    if (m_ended)
        return;
    // Bytes still in the socket's buffer may complete the response, so they are parsed before the
    // close is judged.
    readSocket();
    if (m_ended)
        return;
    if (m_state == State::head)
        finish(m_status == 0 ? End::failed : End::broken);
    else
        finish(m_state == State::untilClose ? End::complete : End::broken);
}

// False tells consume to return at once, because the receiver has destroyed or ended the stream.
bool LoopbackHttpStream::emitBody(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    m_bodyBytes += bytes.size();
    // Kept: a receiver of the signal may destroy the stream before the emit returns.
    QPointer<LoopbackHttpStream> self(this);
    Q_EMIT bodyRead(bytes);
    return self && !m_ended;
}

// The guard lets the first outcome through and drops later ones, so ended is emitted at most once.
void LoopbackHttpStream::finish(End end)
{
    if (m_ended)
        return;
    m_ended = true;
    m_state = State::done;
    m_socket->disconnect(this);
    m_socket->abort();
    Q_EMIT ended(end);
}

// True once the head is parsed and m_state names the body's framing; false when more bytes are
// needed or the stream has ended.
bool LoopbackHttpStream::readHead()
{
    const qsizetype headEnd = m_pending.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_pending.size() > maxHeadBytes)
            finish(End::broken);
        return false;
    }
    // Splitting at "\n" leaves a "\r" on the lines, which the later trimming removes.
    const QList<QByteArray> lines = m_pending.left(headEnd).split('\n');
    m_pending.remove(0, headEnd + 4);
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool numeric = false;
    const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt(&numeric) : 0;
    if (!statusLine.first().startsWith("HTTP/1.") || !numeric || status < 100 || status > 999) {
        finish(End::failed);
        return false;
    }
    m_status = status;
    bool chunked = false;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "transfer-encoding") {
            // Chunked has to be the last coding to frame the body, so "gzip, chunked" counts.
            chunked = value.endsWith("chunked");
        } else if (name == "content-length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                finish(End::broken);
                return false;
            }
        }
    }
    // Chunked framing goes before a Content-Length when both are given, as HTTP/1.1 requires.
    if (chunked) {
        m_state = State::chunkSize;
    } else if (length >= 0) {
        m_state = State::length;
        m_remaining = length;
    } else {
        m_state = State::untilClose;
    }
    return true;
}

// Works through m_pending until it runs dry or the stream ends. True asks for more bytes, false
// tells readSocket to stop.
bool LoopbackHttpStream::consume()
{
    while (!m_ended) {
        switch (m_state) {
        case State::head:
            if (!readHead())
                return !m_ended;
            // An empty body has to end here, since the length state would wait for bytes that
            // never come.
            if (m_state == State::length && m_remaining == 0) {
                finish(End::complete);
                return false;
            }
            break;
        case State::length:
        case State::chunkData: {
            if (m_pending.isEmpty())
                return true;
            const qint64 take = std::min<qint64>(m_remaining, m_pending.size());
            const QByteArray piece = m_pending.left(take);
            m_pending.remove(0, take);
            m_remaining -= take;
            const bool lengthDone = m_state == State::length && m_remaining == 0;
            if (m_state == State::chunkData && m_remaining == 0)
                m_state = State::chunkEnd;
            if (!emitBody(piece))
                return false;
            if (lengthDone) {
                finish(End::complete);
                return false;
            }
            break;
        }
        case State::chunkSize: {
            // One or more hex digits, then nothing, or an extension after ";". A line that cannot become one
            // breaks the form as soon as it is seen, whether or not its end has come.
            qsizetype digits = 0;
            while (digits < m_pending.size() && loopbackStreamHexDigit(m_pending.at(digits)) >= 0)
                ++digits;
            if (digits < m_pending.size()) {
                const char next = m_pending.at(digits);
                if (digits == 0 || !(next == ';' || next == ' ' || next == '\t' || next == '\r')) {
                    finish(End::broken);
                    return false;
                }
            }
            const qsizetype lineEnd = m_pending.indexOf("\r\n");
            if (lineEnd > maxChunkLineBytes || (lineEnd < 0 && m_pending.size() > maxChunkLineBytes)) {
                finish(End::broken);
                return false;
            }
            if (lineEnd < 0)
                return true;
            // "1a;x" gives 1 * 16 + 10 = 26 and leaves ";x" as an extension, which is accepted and
            // dropped.
            qint64 size = 0;
            qsizetype at = 0;
            while (at < lineEnd && loopbackStreamHexDigit(m_pending.at(at)) >= 0 && size <= loopbackStreamMaxChunk)
                size = size * 16 + loopbackStreamHexDigit(m_pending.at(at++));
            const QByteArray rest = m_pending.mid(at, lineEnd - at).trimmed();
            if (at == 0 || size > loopbackStreamMaxChunk || !(rest.isEmpty() || rest.startsWith(';'))) {
                finish(End::broken);
                return false;
            }
            m_pending.remove(0, lineEnd + 2);
            m_remaining = size;
            m_state = size == 0 ? State::trailers : State::chunkData;
            break;
        }
        case State::chunkEnd:
            // The line break after a chunk's data may arrive split, so both bytes are awaited.
            if (m_pending.size() < 2)
                return true;
            if (!m_pending.startsWith("\r\n")) {
                finish(End::broken);
                return false;
            }
            m_pending.remove(0, 2);
            m_state = State::chunkSize;
            break;
        case State::trailers: {
            const qsizetype lineEnd = m_pending.indexOf("\r\n");
            // An unfinished line counts towards the limit but is added to m_trailerBytes only when
            // complete, so no byte is counted twice.
            const qsizetype taken = lineEnd < 0 ? m_pending.size() : lineEnd + 2;
            if (m_trailerBytes + taken > maxTrailerBytes) {
                finish(End::broken);
                return false;
            }
            if (lineEnd < 0)
                return true;
            m_trailerBytes += taken;
            m_pending.remove(0, lineEnd + 2);
            if (lineEnd == 0) {
                finish(End::complete);
                return false;
            }
            break;
        }
        case State::untilClose: {
            // Without a length there is nothing to count; closed later reports the end as
            // complete.
            const QByteArray piece = std::exchange(m_pending, QByteArray());
            return emitBody(piece);
        }
        case State::done:
            return false;
        }
    }
    return false;
}

} // namespace velmo
