#pragma once

#include <QtGlobal>

namespace velmo {

// The limits the program puts on a helper process it starts for outside content (pictures of copied files,
// pages of copied links): address space, CPU time, no core file, killed with the program however the program
// ends, and first in line for the kernel's out-of-memory killer. apply() runs in the child between fork and
// exec (system calls only); the values are read before the fork, on the thread that starts the helper.
class ChildProcessLimits {
public:
    // The address space (RLIMIT_AS) in bytes; 0 leaves it unlimited. Unlimited anyway under the sanitizers,
    // which reserve terabytes of shadow memory.
    qint64 addressSpaceBytes = 0;
    // CPU seconds (RLIMIT_CPU): the soft limit ends the process with SIGXCPU, the hard one a second later with
    // SIGKILL; 0 leaves it unlimited.
    int cpuSeconds = 0;
    // Added to the kernel's out-of-memory score (-1000 to 1000; only raised, which needs no privilege).
    int oomScoreAdjustment = 500;

    // Made in the parent before it starts the child: the parent's process, which the child checks it still has.
    static ChildProcessLimits forParent(const ChildProcessLimits& limits);

    // In the child, between fork and exec.
    void apply() const;

private:
    qint64 m_parentPid = 0;
};

} // namespace velmo
