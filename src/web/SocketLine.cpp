/*
 * Turns a non-blocking socket into a Qt device with one byte queue for each direction. The read
 * notifier fills the incoming queue, which the device's reads empty; writes join the outgoing
 * queue, which is sent at once as far as the socket takes it and otherwise when the write notifier
 * fires. A descriptor of -1 marks the line as closed.
 */
#include "web/SocketLine.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmo {

SocketLine::SocketLine(int descriptor, QObject* parent)
    : QIODevice(parent)
    , m_descriptor(descriptor)
{
    ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_descriptor, F_SETFD, FD_CLOEXEC);
    m_reading = new QSocketNotifier(qintptr(m_descriptor), QSocketNotifier::Read, this);
    m_writing = new QSocketNotifier(qintptr(m_descriptor), QSocketNotifier::Write, this);
    // A socket with room is writable all the time, so this one is on only while bytes wait.
    m_writing->setEnabled(false);
    connect(m_reading, &QSocketNotifier::activated, this, &SocketLine::receive);
    connect(m_writing, &QSocketNotifier::activated, this, &SocketLine::sendWaiting);
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

SocketLine::~SocketLine() { close(); }

// Closing from this side is silent; hangUp() adds the signal. The notifiers stop before the
// descriptor they watch is closed.
void SocketLine::close()
{
    if (m_descriptor < 0)
        return;
    m_reading->setEnabled(false);
    m_writing->setEnabled(false);
    ::close(m_descriptor);
    m_descriptor = -1;
    m_in.clear();
    m_out.clear();
    QIODevice::close();
}

void SocketLine::hangUp()
{
    if (m_descriptor < 0)
        return;
    close();
    Q_EMIT disconnected();
}

void SocketLine::receive()
{
    bool arrived = false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_in.append(buffer, n);
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The peer closed its end or the line broke: what arrived first is still read.
        if (arrived)
            Q_EMIT readyRead();
        // Closing empties the incoming queue, so a receiver has to take the last bytes during
        // readyRead.
        hangUp();
        return;
    }
    if (arrived)
        Q_EMIT readyRead();
}

qint64 SocketLine::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, n);
    return n;
}

qint64 SocketLine::writeData(const char* data, qint64 size)
{
    if (m_descriptor < 0)
        return -1;
    // New bytes go behind those still waiting, which keeps their order.
    m_out.append(data, size);
    sendWaiting();
    return size;
}

void SocketLine::sendWaiting()
{
    while (m_descriptor >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::send(m_descriptor, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Reached from a write too, so disconnected() can be emitted before that write returns.
        hangUp();
        return;
    }
    if (m_descriptor >= 0)
        m_writing->setEnabled(!m_out.isEmpty());
}

} // namespace velmo
