/*
 * Frames CBOR maps onto a byte device and cuts the arriving bytes back into maps. Bytes gather in
 * a buffer until a whole frame is there, so a message may come in pieces or several at once. The
 * first malformed frame ends both directions for good.
 */
#include "web/WebHelperChannel.h"

#include <QCborValue>
#include <QIODevice>
#include <QtEndian>

namespace velmo {

WebHelperChannel::WebHelperChannel(QIODevice& device, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
    connect(&m_device, &QIODevice::readyRead, this, &WebHelperChannel::readAvailable);
}

void WebHelperChannel::send(const QCborMap& message)
{
    if (m_broken)
        return;
    const QByteArray body = message.toCborValue().toCbor();
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(body.size()), frame.data());
    frame.append(body);
    m_device.write(frame);
}

void WebHelperChannel::breakLine()
{
    if (m_broken)
        return;
    m_broken = true;
    m_buffer.clear();
    Q_EMIT broken();
}

void WebHelperChannel::readAvailable()
{
    // A receiver may end the line from inside received(): a closed device ends the reading too.
    while (!m_broken && m_device.isOpen() && m_device.bytesAvailable() > 0) {
        m_buffer.append(m_device.read(std::min<qint64>(m_device.bytesAvailable(), 1 << 20)));
        while (!m_broken && m_device.isOpen() && m_buffer.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
            if (length > maxFrame) {
                breakLine();
                return;
            }
            // With a length of 10 the frame takes 14 bytes; with fewer in the buffer it stays
            // there until more arrive.
            if (m_buffer.size() < qsizetype(4 + length))
                break;
            QCborParserError error;
            const QCborValue value = QCborValue::fromCbor(m_buffer.mid(4, length), &error);
            // Taken out before the signal, so that the buffer already starts at the next frame
            // whatever a receiver does.
            m_buffer.remove(0, 4 + length);
            if (error.error != QCborError::NoError || !value.isMap()) {
                breakLine();
                return;
            }
            Q_EMIT received(value.toMap());
        }
    }
}

} // namespace velmo
