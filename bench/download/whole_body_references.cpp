/*
 * Downloads one URL to a file with libcurl, holding the body in one of three ways. on_body writes
 * each piece straight to the file, appends it to a vector, or copies it into an anonymous mapping
 * that on_header sized from Content-Length. Body is the state both callbacks share through
 * HEADERDATA and WRITEDATA. The whole-body kinds write the collected bytes with write_all only
 * after curl_easy_perform has succeeded; the streaming kind opens the file before the transfer and
 * closes it afterwards. A callback that returns less than the length it was given makes libcurl
 * abort the transfer.
 */
#include "bench/download/whole_body_references.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kt::bench {
namespace {

// The receive buffer of the client under test, so that both sides make
// the same number of reads.
constexpr long kReceiveBufferBytes = 512 * 1024;

struct Body {
    ReferenceBuffer kind;
    int file = -1;  // streaming: the output file
    std::vector<char> vector;
    char* mapping = nullptr;
    // mapped is the byte count announced by Content-Length; size counts the bytes received so far,
    // for every kind.
    std::size_t mapped = 0;
    std::size_t size = 0;
    bool overflow = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    std::size_t length = size * count;
    // Only the first Content-Length header maps memory, since mapping is then no longer null.
    // strtoull skips the spaces after the 15-character name, so "Content-Length: 1048576" maps
    // 1048576 bytes.
    if (body->kind == ReferenceBuffer::hugepage_mapping && body->mapping == nullptr &&
        length > 15 && strncasecmp(data, "Content-Length:", 15) == 0) {
        body->mapped = std::strtoull(data + 15, nullptr, 10);
        void* p = ::mmap(nullptr, body->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        // Returning 0 instead of length makes libcurl end the transfer with an error.
        if (p == MAP_FAILED) return 0;
        ::madvise(p, body->mapped, MADV_HUGEPAGE);
        body->mapping = static_cast<char*>(p);
    }
    return length;
}

bool write_fully(int fd, const char* data, std::size_t size);

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    std::size_t length = size * count;
    if (body->kind == ReferenceBuffer::streaming) {
        if (!write_fully(body->file, data, length)) return 0;
    } else if (body->kind == ReferenceBuffer::growing_vector) {
        body->vector.insert(body->vector.end(), data, data + length);
    } else {
        // A body without Content-Length, or one longer than announced, stops the transfer: with
        // 1000 announced and 900 held, a 200-byte piece would reach 1100.
        if (body->mapping == nullptr || body->size + length > body->mapped) {
            body->overflow = true;
            return 0;
        }
        std::memcpy(body->mapping + body->size, data, length);
    }
    body->size += length;
    return length;
}

int open_output(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool write_fully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // An interrupted write is retried. A write of zero bytes counts as failure, so the loop
        // cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(const std::string& path, const char* data, std::size_t size) {
    int fd = open_output(path);
    if (fd < 0) return false;
    const bool written = write_fully(fd, data, size);
    // The descriptor is closed even after a failed write; the result is true only if both the
    // write and the close succeeded.
    return ::close(fd) == 0 && written;
}

}  // namespace

int run_whole_body_reference(ReferenceBuffer buffer, const std::string& url,
                             const std::string& path) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    Body body;
    body.kind = buffer;
    if (buffer == ReferenceBuffer::streaming) {
        body.file = open_output(path);
        if (body.file < 0) {
            std::fprintf(stderr, "reference open failed: %s\n", std::strerror(errno));
            return 1;
        }
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // An empty proxy string turns off any proxy from the environment, so the request goes straight
    // to the given host.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &body);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    if (buffer == ReferenceBuffer::streaming) {
        // A failed close counts as a write error only when the transfer itself succeeded, so an
        // earlier transfer error is the one reported.
        if (::close(body.file) != 0 && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;
        if (rc != CURLE_OK) {
            std::fprintf(stderr, "reference transfer failed: %s\n", curl_easy_strerror(rc));
            return 1;
        }
        return 0;
    }
    if (rc != CURLE_OK) {
        std::fprintf(stderr, "reference transfer failed: %s\n", curl_easy_strerror(rc));
        return 1;
    }
    const char* data =
        buffer == ReferenceBuffer::growing_vector ? body.vector.data() : body.mapping;
    if (!write_all(path, data, body.size)) {
        std::fprintf(stderr, "reference write failed: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace kt::bench
