#pragma once

// Reading JSON that a page wrote (a call's arguments, the arguments in a
// byte payload).  Two things set it apart from a plain parse:
//
// - Nesting is bounded.  Copying, writing out and comparing a JSON value
//   recurse once per level, so a value nested 200,000 deep would overflow
//   the stack of whichever thread touched it next; such a text is refused
//   while it is read, before any value of it exists.
// - Arrays of byte numbers may be read as bytes (ByteArrays below).
// - A lone surrogate escape (`\ud800` without its partner, which the
//   page's JSON.stringify writes for a string that holds one) is read as
//   U+FFFD, so that every string a page can send is read.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/ipc/bytes.h"
#include "shell/support/json.h"

namespace kt::shell {

// Arrays and objects inside each other, the outermost counted: `[]` and
// `{}` are 1, `[[]]` is 2.
inline constexpr std::size_t kMaxJsonNesting = 128;

struct PageJsonError {
    enum class Kind { too_deep, malformed };
    Kind kind = Kind::malformed;
    // The member of the outermost object in which the fault lies; empty
    // when the text is not an object or the fault comes before a member.
    std::string member;
    std::string detail;  // the parser's description, for a malformed text

    // What went wrong, as the cause of an argument error.
    std::string cause() const;
    // The shell's argument error for `command`, naming `member` (or `args`
    // when there is none).
    std::string argument_error(std::string_view command) const;
};

// Rewrites each lone surrogate escape in `text` into `\ufffd`, in place
// (both are six characters).  Escaped backslashes are skipped; whatever
// else is malformed is left for the parser to refuse.
void replace_lone_surrogate_escapes(std::span<char> text);

// How arrays whose elements are all byte numbers (integers 0 to 255,
// written without sign, fraction or exponent) are read.
enum class ByteArrays {
    as_json,  // as arrays of numbers
    // As binary values that hold the bytes: a call's arguments, where a
    // list of bytes is data.  Reading one takes a byte of memory a byte,
    // not a JSON value; the argument readers turn a binary value back into
    // its array wherever anything but bytes is read (shell/ipc/arguments.h).
    as_binary,
};

// Parses `text` (rewritten in place as above) as one JSON value.
std::expected<Json, PageJsonError> parse_page_json(std::span<char> text,
                                                   ByteArrays byte_arrays = ByteArrays::as_json);

}  // namespace kt::shell
