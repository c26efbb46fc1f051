// The test build of the program (velmo_seamed, never installed): besides what the program may reach, its link
// fetches may reach a loopback server that a test runs, on any port.
#include "support/LoopbackTestPolicy.h"

#include <memory>

std::shared_ptr<const velmo::AddressPolicy> velmoTestLinkPolicy()
{
    return std::make_shared<velmo::test::LoopbackTestPolicy>(std::nullopt);
}
