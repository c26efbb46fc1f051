#pragma once

#include <QByteArray>
#include <QIODevice>

class QSocketNotifier;

namespace velmo {

// One end of a private socket pair as a device: reads as data arrives (readyRead), writes without blocking
// (what the peer does not take yet waits in memory), and says disconnected() when the peer is gone. It owns
// and closes the descriptor. The thread it lives on.
class SocketLine final : public QIODevice {
    Q_OBJECT
public:
    explicit SocketLine(int descriptor, QObject* parent = nullptr);
    ~SocketLine() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }
    void close() override;

Q_SIGNALS:
    void disconnected();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void receive();
    void sendWaiting();
    void hangUp();

    int m_descriptor;
    QByteArray m_in;
    QByteArray m_out;
    QSocketNotifier* m_reading = nullptr;
    QSocketNotifier* m_writing = nullptr;
};

} // namespace velmo
