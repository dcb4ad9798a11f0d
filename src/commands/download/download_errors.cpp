/*
 * Builds the download command's error texts. Most of them join a fixed prefix to the description
 * they are given, through joined, which reserves room for both parts before appending. Two texts
 * differ: the empty-body text is fixed, and the length-mismatch text puts its two numbers inside
 * the sentence.
 */
#include "src/commands/download/download_errors.h"

#include "shell/net/status_text.h"

namespace kt::download {
namespace {

std::string joined(std::string_view head, std::string_view tail) {
    std::string text;
    text.reserve(head.size() + tail.size());
    text += head;
    text += tail;
    return text;
}

}  // namespace

std::string client_error_text(std::string_view client_description) {
    return joined("创建 HTTP 客户端失败: ", client_description);
}

std::string request_error_text(std::string_view client_description) {
    return joined("请求失败: ", client_description);
}

std::string status_error_text(std::uint16_t status) {
    return joined("HTTP 状态码错误: ", shell::status_text(status));
}

std::string body_error_text(std::string_view client_description) {
    return joined("读取响应体失败: ", client_description);
}

std::string empty_body_text() {
    return "下载内容为空";
}

// The one text with full-width punctuation (colon and comma).
std::string length_mismatch_text(std::uint64_t announced, std::uint64_t received) {
    // Example: announced 100 and received 90 give both numbers in decimal, in that order,
    // announced first.
    return "下载长度不一致：Content-Length 为 " + std::to_string(announced) + "，实际下载 " +
           std::to_string(received) + " 字节";
}

std::string write_error_text(std::string_view file_description) {
    return joined("写入文件失败: ", file_description);
}

}  // namespace kt::download
