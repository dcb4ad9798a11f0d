/*
 * Calls write_whole_file directly on special files: a device whose writes fail, a FIFO with no
 * reader, and an existing file whose inode and mode must survive. Errors come back as the system's
 * description with the os error number.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "src/commands/download/file_writer.h"
#include "tests/support/temp_dir.h"

namespace kt::download {
namespace {

// Views the string's bytes as unsigned without copying; the string must outlive the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileWriter, ReportsTheSystemsDescriptionOfAFailedWrite) {
    // Opens, then every write fails: the error of the write itself.
    auto written = write_whole_file("/dev/full", bytes_of("0123456789"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No space left on device (os error 28)");
}

TEST(FileWriter, AFifoThatNobodyReadsFailsAtOnce) {
    test::TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Runs the write on another thread so a blocking open cannot hang the test. After five
    // seconds, opening the read end and draining it frees the writer, so the future's destructor
    // can return.
    auto written = std::async(std::launch::async,
                              [&] { return write_whole_file(fifo, bytes_of("0123456789")); });
    if (written.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the write waits for a reader";
        // Let the writer go: open the other end, read what comes.
        int reader = ::open(fifo.c_str(), O_RDONLY);
        char sink[16];
        while (::read(reader, sink, sizeof sink) > 0) {
        }
        ::close(reader);
        return;
    }
    auto outcome = written.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "No such device or address (os error 6)");
}

TEST(FileWriter, TruncatesInPlaceAndKeepsTheFilesMode) {
    test::TempDir dir;
    std::string path = dir.file("kept.bin");
    test::write_file(path, std::string(1000, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    ASSERT_TRUE(write_whole_file(path, bytes_of("short")));

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(test::read_file(path), "short");
    // An unchanged inode shows the file was truncated in place, not replaced by a new file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace kt::download
