#include "src/commands/download/download_task.h"

#include <expected>
#include <string>

#include "shell/ipc/arguments.h"
#include "shell/net/http_client.h"
#include "src/commands/download/body_buffer.h"
#include "src/commands/download/download_errors.h"
#include "src/commands/download/file_writer.h"
#include "src/commands/download/response_checks.h"

namespace kt::download {
namespace {

constexpr std::string_view kCommandName = "download_file";

// The request and the checks on its response.  The client and the
// connection are released on return, before the file is written.
std::expected<BodyBuffer, std::string> fetch_body(const std::string& url,
                                                  const std::stop_token& stop,
                                                  std::size_t max_body_bytes) {
    auto client = shell::HttpClient::create();
    if (!client) return std::unexpected(client_error_text(client.error().description()));
    std::stop_callback cancel(stop, [&client] { client->cancel(); });
    auto response = client->send(shell::HttpRequest::get(url));
    if (!response) return std::unexpected(request_error_text(response.error().description()));
    // Tested on the head alone: a refused body is never received.
    if (auto refused = check_status(response->status()))
        return std::unexpected(std::move(*refused));
    std::optional<std::uint64_t> announced = response->head().content_length;
    // A body that cannot fit fails as one that could not be read; one
    // announced too long fails before any of it is received.
    auto does_not_fit = [&] {
        shell::HttpError error{shell::HttpErrorKind::body, response->head().url};
        return std::unexpected(body_error_text(error.description()));
    };
    if (announced && *announced > max_body_bytes) return does_not_fit();
    BodyBuffer body(announced, max_body_bytes);
    auto received = response->read_body(body);
    if (!received) return std::unexpected(body_error_text(received.error().description()));
    if (!body.fits()) return does_not_fit();
    if (auto refused = check_body(body.size(), announced))
        return std::unexpected(std::move(*refused));
    return body;
}

// Read in this order: `url`, then `path`.
struct DownloadArguments {
    std::string url;
    std::string path;
    static constexpr auto fields() {
        return std::tuple{shell::field("url", &DownloadArguments::url),
                          shell::field("path", &DownloadArguments::path)};
    }
};

std::expected<void, std::string> run_download(shell::CallArguments arguments,
                                              const std::stop_token& stop,
                                              std::size_t max_body_bytes) {
    auto args = shell::read_arguments<DownloadArguments>(std::move(arguments), kCommandName);
    if (!args) return std::unexpected(std::move(args.error()));
    auto body = fetch_body(args->url, stop, max_body_bytes);
    if (!body) return std::unexpected(std::move(body.error()));
    auto written = write_whole_file(args->path, body->bytes());
    if (!written) return std::unexpected(write_error_text(written.error()));
    return {};
}

}  // namespace

void download_task(shell::CommandCall call, std::stop_token stop, std::size_t max_body_bytes) {
    shell::ReplyChannel reply = std::move(call.reply_channel);
    // Everything the steps held (texts, client, response, body, file) is
    // released when run_download returns.
    std::expected<void, std::string> outcome =
        run_download(std::move(call.arguments), stop, max_body_bytes);
    { shell::CommandCall rest = std::move(call); }
    reply.settle_with(outcome);
}

}  // namespace kt::download
