#pragma once

// A full disk without a full disk: a lowered file-size limit (RLIMIT_FSIZE) makes every write past `bytes`
// fail with EFBIG, as writes fail with ENOSPC, for the calling process or, through childSetup(), for a child
// about to run a program. SIGXFSZ is ignored, so the write fails instead of the process ending.
#include <csignal>
#include <sys/resource.h>

namespace velmo::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedAction = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_lowered = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedAction);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isLowered() const { return m_lowered; }

    // For QProcess::setChildProcessModifier: run in the child between fork and exec, so that the program started
    // keeps the limit (only async-signal-safe calls).
    static void childSetup(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlimit m_saved {};
    void (*m_savedAction)(int) = SIG_DFL;
    bool m_lowered = false;
};

} // namespace velmo::test
