// The bridge's side of one web view: each document's key, and the URL that
// its messages are taken to come from.

#include "shell/ipc/page_session.h"

#include <gtest/gtest.h>

#include <regex>

#include "shell/ipc/call_parts.h"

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

// What a call's sink was given.
class TextSink final : public ReplySink {
public:
    void send(std::string reply_text) override { texts.push_back(std::move(reply_text)); }
    std::vector<std::string> texts;
};

Bytes body_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST_F(PageSessionTest, ALongBodyComesInPiecesThatTheCallsOwnRequestCompletes) {
    const std::string key = session.scripts_for_next_document().at(0);
    session.document_committed("https://a.example/");
    const std::string call = "/call/" + key + "/7/8/";
    auto sink = std::make_shared<TextSink>();
    auto send = [&](const std::string& address, std::expected<Bytes, std::string> body) {
        session.call_received(nullptr, "https://a.example/", address, std::move(body), sink);
    };
    send(call + "part/plugin%3Afs%7Cwrite_file?length=3&total=8", body_of("abc"));
    send(call + "part/plugin%3Afs%7Cwrite_file?length=3", body_of("def"));
    EXPECT_EQ(sink->texts, (std::vector<std::string>{"null", "null"}));
    EXPECT_TRUE(received.empty());
    send(call + "bytes/plugin%3Afs%7Cwrite_file?length=2&parts=2", body_of("gh"));
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0].request_body && *received[0].request_body);
    EXPECT_EQ(**received[0].request_body, body_of("abcdefgh"));

    // Not as many pieces as the call names, none at all, a piece that could
    // not be read: the call's body is the reason, which the bridge answers
    // with the argument error.
    received.clear();
    send(call + "part/x?length=1", body_of("a"));
    send(call + "bytes/x?parts=2", body_of("b"));
    send(call + "bytes/x?parts=1", body_of("b"));
    send(call + "part/x", std::unexpected(std::string("the stream failed")));
    send(call + "bytes/x?parts=1", body_of("b"));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].request_body->error(), "the call's body came in 2 pieces, not 3");
    EXPECT_EQ(received[1].request_body->error(), "the call's body came without its first pieces");
    EXPECT_EQ(received[2].request_body->error(), "the stream failed");

    // Pieces go with their document.
    send(call + "part/x", body_of("a"));
    const std::string next = session.scripts_for_next_document().at(0);
    session.document_committed("https://a.example/");
    send("/call/" + next + "/7/8/bytes/x?parts=1", body_of("b"));
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[3].request_body->error(), "the call's body came without its first pieces");
}

TEST(CallParts, HoldTheirBytesWithinTheBoundAndForgetThem) {
    CallParts parts(40);
    parts.add(1, Bytes(10, 1), 20);
    parts.add(3, Bytes(5, 3), 0);
    EXPECT_EQ(parts.held_bytes(), 15u);
    parts.add(1, Bytes(10, 2), 0);
    EXPECT_EQ(parts.held_bytes(), 25u);
    auto whole = parts.complete(1, 2, Bytes{9});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 21u);
    EXPECT_EQ(whole->front(), 1);
    EXPECT_EQ((*whole)[10], 2);
    EXPECT_EQ(whole->back(), 9);
    EXPECT_EQ(parts.held_bytes(), 5u);
    parts.forget(3);
    EXPECT_EQ(parts.held_bytes(), 0u);

    // Past the bound, a call keeps none of its pieces.
    parts.add(5, Bytes(16, 0), 0);
    parts.add(6, Bytes(20, 0), 0);
    EXPECT_EQ(parts.held_bytes(), 36u);
    parts.add(6, Bytes(5, 0), 0);
    EXPECT_EQ(parts.held_bytes(), 16u);
    EXPECT_EQ(parts.complete(6, 2, Bytes{}).error(), "the call's body holds more than 40 bytes");
    EXPECT_EQ(parts.complete(5, 1, Bytes(25, 0)).error(),
              "the call's body holds more than 40 bytes");
    parts.clear();
    EXPECT_EQ(parts.held_bytes(), 0u);
}

}  // namespace
}  // namespace kt::shell
