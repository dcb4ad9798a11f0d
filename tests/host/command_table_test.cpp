/*
 * Exercises command_handler, which takes a call by its name: get_version replies at once whatever
 * its arguments, download_file is accepted and replies later, and any other name is declined with
 * nothing sent. The fixture builds each call with a reply state bound to callback ids 1 and 2 and
 * to the shared recording sink, so every test reads the outcome from sink->deliveries. A true
 * result means the handler took the call and false means it did not. A deferred reply only shows
 * up after runtime.wait_idle() and then main.run_posted().
 */
#include "src/host/command_table.h"

#include <gtest/gtest.h>

#include "shell/runtime/async_runtime.h"
#include "tests/shell/support/fake_platform.h"

namespace kt::host {
namespace {

using namespace kt::shell::testing;

class CommandTableTest : public testing::Test {
protected:
    FakeMainThread main;
    // The predicate given to the sink returns true only for callback id 1, the first of the pair
    // each call is built with.
    std::shared_ptr<RecordingSink> sink =
        std::make_shared<RecordingSink>(main, [](std::uint32_t callback) { return callback == 1; });
    shell::AsyncRuntime runtime;

    shell::CommandCall call(std::string name, shell::CallArguments arguments = Json::object()) {
        // A fresh reply state for each call, sharing the fixture's sink and main thread;
        // resolved_grants is left empty.
        auto state =
            std::make_shared<shell::ReplyState>(name, shell::CallbackIds{1, 2}, sink, main);
        return shell::CommandCall{.command_name = std::move(name),
                                  .arguments = std::move(arguments),
                                  .reply_channel = shell::ReplyChannel(state),
                                  .resolved_grants = std::nullopt,
                                  .source = {}};
    }
};

TEST_F(CommandTableTest, GetVersionAnswersBeforeReturningWhateverTheArguments) {
    // An empty object, a non-empty object, JSON null and raw bytes: none may change the answer.
    const shell::CallArguments arguments[] = {Json::object(), Json{{"x", 1}}, Json(nullptr),
                                              shell::Bytes{1, 2, 3}};
    for (const auto& args : arguments) {
        // Cleared each round, so each round sees exactly its own single delivery.
        sink->deliveries.clear();
        EXPECT_TRUE(command_handler(call("get_version", args), runtime));
        ASSERT_EQ(sink->deliveries.size(), 1u);
        EXPECT_TRUE(sink->deliveries[0].success);
        // The reply is the JSON string "1.0.0" with its quotes, which is why its length is 7 and
        // not 5.
        EXPECT_EQ(sink->deliveries[0].json, "\"1.0.0\"");
        EXPECT_EQ(sink->deliveries[0].json.size(), 7u);
    }
}

TEST_F(CommandTableTest, OtherNamesAreReleasedUnanswered) {
    // Case changes, stray spaces, one letter short or extra, the empty name and a plugin-style
    // name must all be declined.
    for (const char* name :
         {"GET_VERSION", "get_Version", "get_version ", "get_versio", " get_version",
          "download_filex", "download_fil", "", "plugin:app|version"}) {
        EXPECT_FALSE(command_handler(call(name), runtime)) << name;
    }
    // Running posted tasks afterwards shows that nothing was queued for later either.
    main.run_posted();
    EXPECT_TRUE(sink->deliveries.empty());
}

TEST_F(CommandTableTest, DownloadFileIsStartedAndAnswersLater) {
    EXPECT_TRUE(command_handler(call("download_file", Json::object()), runtime));
    // Both steps have to run, in this order, before the deferred delivery can be seen.
    runtime.wait_idle();
    main.run_posted();
    ASSERT_EQ(sink->deliveries.size(), 1u);
    // With no url argument the command fails, and its failure text is a JSON string naming the
    // missing key.
    EXPECT_FALSE(sink->deliveries[0].success);
    EXPECT_EQ(Json::parse(sink->deliveries[0].json).get<std::string>(),
              "invalid args `url` for command `download_file`: command download_file missing "
              "required key url");
}

}  // namespace
}  // namespace kt::host
