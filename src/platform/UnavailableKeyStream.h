#pragma once

#include "platform/KeyStream.h"

namespace velmo {

// The key stream of a session that offers none (an X server without the RECORD extension): it never listens,
// so text shortcuts and paste in sequence stay off, while everything else works. GUI thread.
class UnavailableKeyStream final : public KeyStream {
public:
    using KeyStream::KeyStream;

    bool start() override { return false; }
};

} // namespace velmo
