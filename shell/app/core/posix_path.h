#pragma once

// Path texts with their POSIX meaning, worked on as texts: nothing here
// looks at the file system, so ".." is taken lexically and a link is not
// followed.  "/" is the only separator; a run of them counts as one, and a
// leading "//" is "/" as on Linux.

#include <span>
#include <string>
#include <string_view>

namespace kt::shell {

// The last name, trailing "/" ignored; "/" for a path of slashes only and
// "." for an empty one.  A `suffix` that ends the name, and is not the
// whole name, is removed ("b.txt" with ".txt" is "b").
std::string path_basename(std::string_view path, std::string_view suffix = {});

// Everything before the last name, trailing "/" removed; "/" when that is
// the root, "." when the path holds no "/" (or is empty).
std::string path_dirname(std::string_view path);

// The last name's extension, from its last "." on; empty when the name has
// no "." past its first character (".bashrc", ".", "..").
std::string path_extname(std::string_view path);

bool path_is_absolute(std::string_view path);

// Repeated "/" folded, "." names dropped, "name/.." pairs taken out; ".."
// above the root stays the root, and leading ".." of a relative path stay.
// A trailing "/" is kept.  "." when nothing is left.
std::string path_normalize(std::string_view path);

// The non-empty parts joined with "/" and normalised; "." for none.
std::string path_join(std::span<const std::string> parts);

// The absolute path that `parts` lead to, read from the right up to the
// first absolute one, in front of which `working_folder` (absolute) goes
// when there is none.  Normalised, without a trailing "/" except for "/".
std::string path_resolve(std::span<const std::string> parts, std::string_view working_folder);

}  // namespace kt::shell
