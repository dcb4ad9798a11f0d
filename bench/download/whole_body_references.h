#pragma once

// The reference downloads that download_file is measured against: a bare
// libcurl transfer that holds the whole body in memory and then writes it
// in one pass, with two kinds of buffer; and, for scale, one that writes
// each piece to the file as it arrives and holds none of the body.

#include <string>

namespace kt::bench {

enum class ReferenceBuffer {
    growing_vector,    // an ordinary std::vector, grown as bytes arrive
    hugepage_mapping,  // one anonymous mapping of the announced size, MADV_HUGEPAGE
    streaming,         // no buffer: each piece is written as it arrives
};

// Zero on success; prints the failure otherwise.
int run_whole_body_reference(ReferenceBuffer buffer, const std::string& url,
                             const std::string& path);

}  // namespace kt::bench
