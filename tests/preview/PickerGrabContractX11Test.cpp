// One table of what the colour picker relies on of its grabs, run against the X11 grabs and the fake the
// offscreen tests use, so the fake stays honest.
#include "platform/x11/X11PickerGrab.h"
#include "support/FakePickerGrab.h"

#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {
namespace {

    TEST(PickerGrabContractX11Test, OverlayGrabAndReleaseAnswerAlike)
    {
        struct Case {
            const char* name;
            std::function<std::unique_ptr<PickerGrab>()> make;
        };
        const QList<Case> cases {
            { "x11", [] { return std::make_unique<X11PickerGrab>(); } },
            { "fake", [] { return std::make_unique<FakePickerGrab>(); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<PickerGrab> grab = c.make();
            EXPECT_TRUE(grab->available());
            QWidget overlay(nullptr, Qt::Window | Qt::FramelessWindowHint);
            overlay.setGeometry(0, 0, 200, 100);
            EXPECT_TRUE(grab->makeOverlay(overlay.winId()));
            overlay.show();
            grab->flush();
            PickerGrab::Outcome outcome = PickerGrab::Outcome::notViewable;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return (outcome = grab->grabInput(overlay.winId())) != PickerGrab::Outcome::notViewable; },
                5000));
            EXPECT_EQ(outcome, PickerGrab::Outcome::grabbed);
            grab->releaseInput();
            grab->releaseInput(); // harmless twice
            EXPECT_EQ(grab->grabInput(overlay.winId()), PickerGrab::Outcome::grabbed) << "free again after release";
            grab->releaseInput();
            EXPECT_EQ(grab->grabInput(0), PickerGrab::Outcome::refused) << "no window";
        }
    }

} // namespace
} // namespace velmo::test
