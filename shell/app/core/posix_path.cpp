/*
 * Implements the lexical path functions as views into the input, copying only for the result.
 * `basename`, `dirname` and `extname` share the trailing-slash trimming. `join` and `resolve`
 * build one text and pass it through `path_normalize`.
 */
#include "shell/app/core/posix_path.h"

#include <vector>

namespace kt::shell {
namespace {

// Removes every trailing slash: "a//" gives "a" and "///" gives an empty view.
std::string_view without_trailing_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The last name; "/" for slashes only, "." for nothing.
std::string_view last_name(std::string_view path) {
    if (path.empty()) return ".";
    std::string_view trimmed = without_trailing_slashes(path);
    if (trimmed.empty()) return "/";
    std::size_t slash = trimmed.rfind('/');
    return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string path_basename(std::string_view path, std::string_view suffix) {
    std::string_view name = last_name(path);
    // The size check keeps a suffix equal to the whole name: "txt" with the suffix "txt" stays
    // "txt".
    if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
        name.remove_suffix(suffix.size());
    }
    return std::string(name);
}

std::string path_dirname(std::string_view path) {
    if (path.empty()) return ".";
    std::string_view trimmed = without_trailing_slashes(path);
    if (trimmed.empty()) return "/";
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // Slashes before the last name are trimmed too, so "a//b" gives "a". For "/b" the parent is
    // empty, which gives "/".
    std::string_view parent = without_trailing_slashes(trimmed.substr(0, slash));
    if (parent.empty()) return "/";
    return std::string(parent);
}

std::string path_extname(std::string_view path) {
    std::string_view name = last_name(path);
    if (name == "." || name == "..") return {};
    std::size_t dot = name.rfind('.');
    // A leading dot is not an extension: ".bashrc" gives empty, and "a.b.c" gives ".c".
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot));
}

bool path_is_absolute(std::string_view path) {
    return path.starts_with('/');
}

std::string path_normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path.front() == '/';
    const bool trailing_slash = path.back() == '/';
    std::vector<std::string_view> names;
    // `start` jumps past each slash, and the empty names that a run of slashes produces are
    // skipped below.
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // ".." cancels the last real name; with none, it is kept only for relative paths.
            // "/.." gives "/", and "../a/../.." goes [..], [.., a], [..], [.., ..] to "../..".
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
            } else if (!absolute) {
                names.push_back(name);
            }
            continue;
        }
        names.push_back(name);
    }
    std::string normal;
    if (absolute) normal += '/';
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) normal += '/';
        normal += names[i];
    }
    if (normal.empty()) normal += '.';
    // "a/b/" keeps its slash, and "a/../" becomes "." and then "./".
    if (trailing_slash && normal != "/") normal += '/';
    return normal;
}

std::string path_join(std::span<const std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    // Parts "a", "" and "../b" join to "a/../b", which normalises to "b"; no parts give "".
    return path_normalize(joined);
}

std::string path_resolve(std::span<const std::string> parts, std::string_view working_folder) {
    std::string combined;
    bool absolute = false;
    // Parts are read right to left, each put in front, stopping after the first absolute one:
    // "/x", "/a", "b" give "b", then "/a/b".
    for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) {
        if (part->empty()) continue;
        combined = combined.empty() ? *part : *part + "/" + combined;
        absolute = path_is_absolute(*part);
    }
    if (!absolute) {
        // With no absolute part, the working folder goes in front, and it alone is the result when
        // every part is empty.
        combined = combined.empty() ? std::string(working_folder)
                                    : std::string(working_folder) + "/" + combined;
    }
    std::string normal = path_normalize(combined);
    // Drops the trailing slash that normalising keeps, except for the root.
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace kt::shell
