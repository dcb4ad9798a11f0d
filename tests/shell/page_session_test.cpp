// The bridge's side of one web view: each document's key, and the URL that
// its messages are taken to come from.

#include "shell/ipc/page_session.h"

#include <gtest/gtest.h>

#include <regex>

namespace kt::shell {
namespace {

class PageSessionTest : public ::testing::Test {
protected:
    // The scripts carry the key they were made for, and the messages are
    // recorded.
    PageSession session{
        [](std::string_view key) { return std::vector<std::string>{std::string(key)}; },
        [this](PageMessage message, std::shared_ptr<ReplySink>) {
            received.push_back(std::move(message));
        }};
    std::vector<PageMessage> received;

    PageMessage post(std::string reported_url) {
        session.message_received(nullptr, std::move(reported_url), "text", nullptr);
        return received.back();
    }
};

TEST_F(PageSessionTest, EachDocumentGetsAFreshKeyThatCountsOnceItCommits) {
    std::string first = session.scripts_for_next_document().at(0);
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}")));
    session.document_committed("https://a.example/");
    EXPECT_EQ(post("https://a.example/").expected_key, first);

    // Until the next document commits, the one showing keeps its key.
    std::string second = session.scripts_for_next_document().at(0);
    EXPECT_NE(second, first);
    EXPECT_EQ(post("").expected_key, first);
    session.document_committed("https://b.example/");
    EXPECT_EQ(post("https://b.example/").expected_key, second);
}

TEST_F(PageSessionTest, MessagesComeFromTheCommittedDocumentOrASameOriginMoveOfIt) {
    session.scripts_for_next_document();
    session.document_committed("https://a.example/tool/index.html");
    const std::pair<const char*, const char*> cases[] = {
        // A same-document navigation moved the URL within the origin.
        {"https://a.example/tool/index.html#part", "https://a.example/tool/index.html#part"},
        {"https://a.example/other", "https://a.example/other"},
        // During a provisional load nothing is reported.
        {"", "https://a.example/tool/index.html"},
        // Another origin is never the sender.
        {"https://b.example/tool/index.html", "https://a.example/tool/index.html"},
        {"https://a.example:8443/tool/index.html", "https://a.example/tool/index.html"},
        {"http://a.example/tool/index.html", "https://a.example/tool/index.html"},
        {"not a url", "https://a.example/tool/index.html"},
    };
    for (auto [reported, sender] : cases) EXPECT_EQ(post(reported).page_url, sender) << reported;
}

}  // namespace
}  // namespace kt::shell
