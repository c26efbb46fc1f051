#pragma once

#include "platform/AccessibilityTrust.h"
#include "platform/ApplicationInfo.h"
#include "platform/FrontApplication.h"
#include "platform/KeyPoster.h"
#include "platform/KeyStream.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"

namespace velmo::test {

// The platform services a model runs on, fake or real, as a test's platform hands them over (ModelFixture).
// A platform on an X server gives none when it could not connect; its fixture's SetUp then fails the test, before
// any model is built.
struct ModelPlatform {
    Scheduler& scheduler;
    Pasteboard& board;
    FrontApplication& front;
    AccessibilityTrust& trust;
    KeyStream& keys;
    KeyPoster& poster;
    ApplicationInfo& info;
};

} // namespace velmo::test
