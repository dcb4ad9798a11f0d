#pragma once

// Where the HTTP client puts the bytes of a response body as they arrive.

#include <cstdint>
#include <span>

namespace kt::shell {

class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // Takes the next piece of the body, exactly as it arrived.
    virtual void append(std::span<const std::uint8_t> bytes) = 0;
    // False once the sink wants nothing more for now: the transfer pauses,
    // and nothing further is received until the body is read again.
    virtual bool wants_more() const { return true; }
};

}  // namespace kt::shell
