#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmo {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread (through a pipe the handler writes
// one byte to), so that the program quits through its event loop and closes the history cleanly. One per
// process.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signal);

private:
    void drain();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velmo
