#pragma once

// The reference downloads that download_file is measured against: a bare
// libcurl transfer that holds the whole body in memory and then writes it
// in one pass, with two kinds of buffer.

#include <string>

namespace kt::bench {

enum class ReferenceBuffer {
    growing_vector,   // an ordinary std::vector, grown as bytes arrive
    hugepage_mapping  // one anonymous mapping of the announced size, MADV_HUGEPAGE
};

// Zero on success; prints the failure otherwise.
int run_whole_body_reference(ReferenceBuffer buffer, const std::string& url,
                             const std::string& path);

}  // namespace kt::bench
