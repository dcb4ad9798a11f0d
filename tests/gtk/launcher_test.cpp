// The GIO launcher's failures come back as errors with GLib's message.

#include <gtest/gtest.h>

#include "tests/gtk/support/backend_session.h"

namespace kt::test {
namespace {

TEST(LauncherTest, TargetsWithoutAHandlerFailWithTheSystemsMessage) {
    if (!ensure_display()) GTEST_SKIP() << "neither Xvfb nor an X display";
    BackendSession session;
    shell::Launcher& launcher = session.backend().launcher();

    auto unknown_scheme = launcher.open("kestrin-no-such-scheme:item");
    ASSERT_FALSE(unknown_scheme.has_value());
    EXPECT_FALSE(unknown_scheme.error().empty());

    auto empty = launcher.open("");
    ASSERT_FALSE(empty.has_value());
    EXPECT_FALSE(empty.error().empty());
}

}  // namespace
}  // namespace kt::test
