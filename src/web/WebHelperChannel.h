#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QObject>

class QIODevice;

namespace velmo {

// The private line between the program and its web helper: messages are CBOR maps, each sent as a 4-byte
// big-endian length and the encoded map. A frame longer than maxFrame or a message that is no map breaks the
// line (broken()), after which nothing more is read. Either side; the thread of the device.
class WebHelperChannel final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 maxFrame = 8 * 1024 * 1024;

    explicit WebHelperChannel(QIODevice& device, QObject* parent = nullptr);

    void send(const QCborMap& message);
    bool isBroken() const { return m_broken; }

Q_SIGNALS:
    void received(const QCborMap& message);
    void broken();

private:
    void readAvailable();
    void breakLine();

    QIODevice& m_device;
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace velmo
