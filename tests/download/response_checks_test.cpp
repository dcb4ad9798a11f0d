// The status and body checks of download_file and its error texts, apart
// from the transfer: a conforming client never lets some of these
// responses through (a 1xx head as final, a body longer or shorter than
// its Content-Length).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/commands/download/download_errors.h"
#include "src/commands/download/response_checks.h"

namespace kt::download {
namespace {

TEST(StatusCheck, PassesExactlyTheTwoHundreds) {
    struct Case {
        std::uint16_t status;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {0, "HTTP 状态码错误: 0 <unknown status code>"},
        {199, "HTTP 状态码错误: 199 <unknown status code>"},
        {200, std::nullopt},
        {204, std::nullopt},
        {299, std::nullopt},
        {300, "HTTP 状态码错误: 300 Multiple Choices"},
        {304, "HTTP 状态码错误: 304 Not Modified"},
        {404, "HTTP 状态码错误: 404 Not Found"},
        {65535, "HTTP 状态码错误: 65535 <unknown status code>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_status(c.status), c.refusal) << c.status;
    }
}

TEST(BodyCheck, EmptyBodyComesBeforeTheLengthTest) {
    struct Case {
        std::uint64_t body;
        std::optional<std::uint64_t> announced;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {0, 10, "下载内容为空"},
        {0, std::nullopt, "下载内容为空"},
        {0, 0, "下载内容为空"},
        {10, 10, std::nullopt},
        {123456, std::nullopt, std::nullopt},
        {12, 10, "下载长度不一致：Content-Length 为 10，实际下载 12 字节"},
        {10, 1099511627776, "下载长度不一致：Content-Length 为 1099511627776，实际下载 10 字节"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_body(c.body, c.announced), c.refusal) << c.body;
    }
}

// The fixed parts, by their length in bytes: a stray ASCII or full-width
// character changes the count.
TEST(DownloadErrorTexts, FixedPartsHaveTheirExactBytes) {
    EXPECT_EQ(client_error_text("").size(), 29u);
    EXPECT_EQ(request_error_text("").size(), 14u);
    EXPECT_EQ(body_error_text("").size(), 23u);
    EXPECT_EQ(write_error_text("").size(), 20u);
    EXPECT_EQ(status_error_text(404).size(), 22u + std::string("404 Not Found").size());
    EXPECT_EQ(empty_body_text().size(), 18u);
    EXPECT_EQ(length_mismatch_text(1, 2).size(), 43u + 1 + 16 + 1 + 7);
    EXPECT_EQ(request_error_text("builder error"), "请求失败: builder error");
}

}  // namespace
}  // namespace kt::download
