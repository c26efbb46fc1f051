#include "platform/ChildProcessLimits.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace velmo {

ChildProcessLimits ChildProcessLimits::forParent(const ChildProcessLimits& limits)
{
    ChildProcessLimits made = limits;
    made.m_parentPid = ::getpid();
    return made;
}

void ChildProcessLimits::apply() const
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (addressSpaceBytes > 0) {
        const rlimit memory { rlim_t(addressSpaceBytes), rlim_t(addressSpaceBytes) };
        ::setrlimit(RLIMIT_AS, &memory);
    }
#endif
    if (cpuSeconds > 0) {
        const rlimit cpu { rlim_t(cpuSeconds), rlim_t(cpuSeconds + 1) };
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    const rlimit core { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &core);
    if (oomScoreAdjustment > 0) {
        const int fd = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Written out by hand: no library call that may take a lock between fork and exec.
            char text[8];
            int length = 0;
            for (int rest = std::min(oomScoreAdjustment, 1000); rest > 0; rest /= 10)
                text[length++] = char('0' + rest % 10);
            std::reverse(text, text + length);
            if (::write(fd, text, size_t(length)) < 0) {
                // Left as it was: the helper still runs under its other limits.
            }
            ::close(fd);
        }
    }
    // A helper never outlives the program, however the program ends; a program already gone before this line
    // would send no signal, so the helper ends itself.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (m_parentPid != 0 && ::getppid() != pid_t(m_parentPid))
        ::_exit(1);
}

} // namespace velmo
