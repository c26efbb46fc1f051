/*
 * Carries a signal's number from the handler to the event loop over one process-wide pipe:
 * onSignal() writes it, the notifier wakes drain(), and drain() emits received().
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmo {

namespace {
    int g_pipe[2] = { -1, -1 };
    constexpr std::array<int, 3> kSignals { SIGTERM, SIGINT, SIGHUP };

    extern "C" void onSignal(int signal)
    {
        const int saved = errno;
        const char byte = char(signal);
        // Async-signal-safe; a full pipe already holds a request to quit.
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
        errno = saved;
    }
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // When another object holds the pipe, or pipe2() fails, m_notifier stays null and the
    // destructor leaves the handlers alone. Non-blocking ends keep the handler from stalling and
    // let drain() stop at an empty pipe.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Default handling returns before the pipe the handlers write to is closed.
    for (const int signal : kSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    char bytes[16];
    ssize_t count = 0;
    int last = 0;
    // SIGTERM then SIGINT waiting together give one received(2).
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        last = bytes[count - 1];
    if (last != 0)
        Q_EMIT received(last);
}

} // namespace velmo
