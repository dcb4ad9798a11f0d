#include "shell/plugins/fs/file_io.h"

#include "shell/support/os_error.h"
#include "shell/support/utf8_path.h"

namespace kt::shell {

std::string path_text(const std::filesystem::path& path) {
    return utf8_of(path);
}

std::string file_error(std::string_view what, const std::filesystem::path& path, int error) {
    return std::string(what) + " `" + path_text(path) + "`: " + os_error_description(error);
}

std::expected<SystemFile, std::string> open_path(const std::filesystem::path& path,
                                                 const FileOpenOptions& options) {
    auto file = SystemFile::open(path, options);
    if (!file) return std::unexpected(file_error("failed to open", path, file.error()));
    return std::move(*file);
}

std::expected<std::vector<std::uint8_t>, std::string> read_to_end(SystemFile& file) {
    std::vector<std::uint8_t> data;
    if (auto size = file.regular_file_size(); size && *size > 0 && *size <= data.max_size()) {
        data.reserve(static_cast<std::size_t>(*size));
    }
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t used = 0;
    while (true) {
        data.resize(used + kChunk);
        auto got = file.read_some(std::span(data).subspan(used, kChunk));
        if (!got) return std::unexpected(os_error_description(got.error()));
        if (*got == 0) break;
        used += *got;
    }
    data.resize(used);
    return data;
}

std::expected<void, std::string> write_all(SystemFile& file, std::span<const std::uint8_t> data) {
    auto written = file.write_all(data);
    if (written) return {};
    if (written.error() == kWriteMadeNoProgress) return std::unexpected("no byte could be written");
    return std::unexpected(os_error_description(written.error()));
}

}  // namespace kt::shell
