/*
 * Tests the fs plugin against real files in a fresh temporary folder per test. The FakeApp is
 * built from `context_for`, which derived fixtures override to narrow the file-system scope. The
 * plugin is initialized with the program's "fs" settings. `ok` and `refusal` run one command and
 * return its answer or its error text. The tests cover byte and text I/O, write options, framed
 * byte payloads, argument checks, errors that carry the system's reason, handles in the resource
 * table, line readers, special files, read-size bounds and scope checks, including the leading-dot
 * setting and settings that make initialize fail.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/fs/file_io.h"
#include "shell/plugins/fs/fs_plugin.h"
#include "shell/plugins/fs/open_files.h"
#include "src/config/app_context.h"
#include "tests/plugins/plugin_test_support.h"

namespace kt::shell::testing {
namespace {

namespace stdfs = std::filesystem;

// `mkdtemp` replaces the XXXXXX in place, so the returned pattern is the created folder; a failure
// is only an EXPECT, so the test then goes on with the unreplaced pattern.
stdfs::path make_temp_folder() {
    std::string pattern = "/tmp/kestrin-fs-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

void put(const stdfs::path& path, std::string_view content) {
    // Creates or truncates the file; binary mode keeps newline bytes exactly as given.
    std::ofstream(path, std::ios::binary) << content;
}

std::string content_of(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A byte payload: the arguments' length (4 bytes, little-endian), the
// arguments as JSON, the data.
Bytes framed_text(std::string_view text, std::string_view data) {
    // For example, a 17-byte text gives the header bytes 17, 0, 0, 0, then the 17 text bytes, then
    // the data; each shift of 0, 8, 16 and 24 keeps one byte of the length when cast to uint8_t.
    Bytes payload;
    payload.reserve(4 + text.size() + data.size());
    for (int shift = 0; shift < 32; shift += 8) {
        payload.push_back(static_cast<std::uint8_t>(text.size() >> shift));
    }
    for (char c : text) payload.push_back(static_cast<std::uint8_t>(c));
    for (char c : data) payload.push_back(static_cast<std::uint8_t>(c));
    return payload;
}
Bytes framed(const Json& arguments, std::string_view data) {
    return framed_text(arguments.dump(), data);
}

// The plugin is made when the fixture is constructed, but the FakeApp only in SetUp, because its
// context depends on the temporary folder.
class FsPluginTest : public ::testing::Test {
protected:
    // The program's own context and settings, unless a test says otherwise.
    virtual AppContext context_for(const stdfs::path&) { return config::build_app_context(); }

    void SetUp() override {
        root = make_temp_folder();
        app = std::make_unique<FakeApp>(context_for(root));
        auto initialized = plugin->initialize(*app, program_settings("fs"));
        ASSERT_TRUE(initialized) << initialized.error();
    }
    // Removes the whole temporary tree, including anything a test left behind.
    void TearDown() override { stdfs::remove_all(root); }

    std::string at(std::string_view name) const { return (root / name).string(); }

    // Expects success and returns the reply value; on failure the message shows the command and
    // what it answered.
    Json ok(std::string_view command, CallArguments arguments) {
        Delivery reply = app->run(*plugin, command, std::move(arguments));
        EXPECT_TRUE(reply.success) << command << ": " << reply.value;
        return reply.value;
    }
    std::string refusal(std::string_view command, CallArguments arguments) {
        Delivery reply = app->run(*plugin, command, std::move(arguments));
        EXPECT_FALSE(reply.success) << command << " answered " << reply.value;
        // Non-string errors are dumped as JSON so that they can still be searched as text.
        return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
    }

    stdfs::path root;
    std::unique_ptr<FakeApp> app;
    std::unique_ptr<Plugin> plugin = make_fs_plugin();
};

// On failure the whole text is printed, not just the missing part.
#define EXPECT_CONTAINS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)

TEST_F(FsPluginTest, WritesAndReadsBackBytesAndText) {
    // write_file answers null and takes its data as an array of byte values.
    EXPECT_EQ(ok("write_file", Json{{"path", at("bytes.bin")}, {"data", {0u, 1u, 127u, 255u}}}),
              nullptr);
    EXPECT_EQ(ok("read_file", Json{{"path", at("bytes.bin")}}), Json({0u, 1u, 127u, 255u}));

    const std::string text = "grüße\nzweite Zeile";
    EXPECT_EQ(ok("write_text_file", Json{{"path", at("text.txt")}, {"data", text}}), nullptr);
    EXPECT_EQ(ok("read_text_file", Json{{"path", at("text.txt")}}), text);
    // read_file returns the raw bytes, so the count is the UTF-8 byte length; "g" and "r" take
    // indices 0 and 1, so index 2 is the lead byte of the two-byte "ü".
    EXPECT_EQ(ok("read_file", Json{{"path", at("text.txt")}}).size(), text.size());
    EXPECT_EQ(ok("read_file", Json{{"path", at("text.txt")}})[2], 0xC3u);
}

TEST_F(FsPluginTest, WriteOptionsDecideHowTheFileIsOpened) {
    struct Case {
        Json options;
        std::optional<std::string> before;  // none: the file is missing
        std::optional<std::string> after;   // none: the write fails
        std::string error;
    };
    // `before` and `after` are file contents: the default truncates, append adds to an existing
    // file or creates a missing one, createNew refuses an existing file, and create false refuses
    // a missing one. Each expected error is the system's reason text.
    const std::vector<Case> cases{
        {Json::object(), "old", "new", ""},
        {Json{{"append", true}}, "old", "oldnew", ""},
        {Json{{"append", true}}, std::nullopt, "new", ""},
        {Json{{"createNew", true}}, "old", std::nullopt, "File exists"},
        {Json{{"createNew", true}}, std::nullopt, "new", ""},
        {Json{{"create", false}}, std::nullopt, std::nullopt, "No such file or directory"},
        {Json{{"create", false}}, "old", "new", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options.dump() + (c.before ? " on an existing file" : " on a missing file"));
        // Each case gets its own file, named by its index.
        const stdfs::path path = root / ("file" + std::to_string(i));
        if (c.before) put(path, *c.before);
        Json arguments{{"path", path.string()}, {"data", "new"}, {"options", c.options}};
        if (c.after) {
            ok("write_text_file", arguments);
            EXPECT_EQ(content_of(path), *c.after);
        } else {
            EXPECT_CONTAINS(refusal("write_text_file", arguments), c.error);
            // A refused write neither creates the file nor removes an existing one.
            EXPECT_EQ(stdfs::exists(path), c.before.has_value());
        }
    }

    // The mode 0600 is applied when the file is created, leaving only owner read and write among
    // the permission bits.
    ok("write_file", Json{{"path", at("private")}, {"data", {1u}}, {"options", {{"mode", 0600u}}}});
    EXPECT_EQ(stdfs::status(at("private")).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write);
}

TEST_F(FsPluginTest, DataMayComeAsAFramedBytePayload) {
    put(root / "log.txt", "A");
    // The options travel in the framed header and the data after it, so "BC" is appended to the
    // "A" already there.
    ok("write_file", framed(Json{{"path", at("log.txt")}, {"options", {{"append", true}}}}, "BC"));
    EXPECT_EQ(content_of(root / "log.txt"), "ABC");
    ok("write_text_file", framed(Json{{"path", at("note.txt")}}, "hello"));
    EXPECT_EQ(content_of(root / "note.txt"), "hello");

    // Two bytes are too short to hold the 4-byte length. Adding 5 to the low length byte claims
    // more header than the payload holds. An array header is not an argument object.
    Bytes short_payload{1, 0};
    Bytes overlong = framed(Json{{"path", at("x")}}, "");
    overlong[0] += 5;
    Bytes not_an_object = framed(Json::array(), "data");
    for (const Bytes& payload : {short_payload, overlong, not_an_object}) {
        EXPECT_CONTAINS(refusal("write_file", payload), "byte payload");
    }
    // read_file takes no byte payload, and says so with its own wording.
    EXPECT_CONTAINS(refusal("read_file", framed(Json{{"path", at("log.txt")}}, "")),
                    "bytes payload");
    // None of the refused payloads created their target.
    EXPECT_FALSE(stdfs::exists(root / "x"));
}

TEST_F(FsPluginTest, ThePayloadsArgumentsAreReadAsACallsAre) {
    // Nesting past the bound is the argument error, however deep it goes.
    const std::string path = Json(at("deep")).dump();
    // Both depths must give the same argument error. The very deep one checks that even an extreme
    // nesting depth is reported as that error.
    for (std::size_t depth : {std::size_t{128}, std::size_t{200'000}}) {
        // Built as raw text so the nesting depth is exact; a depth of 2 gives `"options":[[]]`.
        const std::string header = R"({"path":)" + path + R"(,"options":)" +
                                   std::string(depth, '[') + std::string(depth, ']') + "}";
        EXPECT_EQ(refusal("write_file", framed_text(header, "x")),
                  "invalid args `options` for command `write_file`: the value nests more than 128 "
                  "arrays and objects inside each other");
    }
    EXPECT_FALSE(stdfs::exists(root / "deep"));

    // A lone surrogate in a name, as the page's JSON.stringify writes it.
    const std::string header = R"({"path":)" + Json(at("a")).dump();
    ok("write_file", framed_text(header.substr(0, header.size() - 1) + R"(\ud800.txt"})", "x"));
    EXPECT_EQ(content_of(root / "a\xEF\xBF\xBD.txt"), "x");
}

TEST_F(FsPluginTest, MissingFilesAreReportedWithTheSystemsReason) {
    const std::string missing = at("missing");
    // Every command that touches the missing path must fail with the system's reason and the path
    // itself in the error.
    const std::vector<std::pair<std::string, Json>> calls{
        {"read_file", Json{{"path", missing}}},
        {"read_text_file", Json{{"path", missing}}},
        {"read_text_file_lines", Json{{"path", missing}}},
        {"read_dir", Json{{"path", missing}}},
        {"remove", Json{{"path", missing}}},
        {"rename", Json{{"oldPath", missing}, {"newPath", at("other")}}},
        {"copy_file", Json{{"fromPath", missing}, {"toPath", at("other")}}},
        {"truncate", Json{{"path", missing}}},
        {"mkdir", Json{{"path", at("missing/child")}}},
    };
    for (const auto& [command, arguments] : calls) {
        std::string error = refusal(command, arguments);
        EXPECT_CONTAINS(error, "No such file or directory");
        EXPECT_CONTAINS(error, missing);
    }
    // exists answers false for a missing path instead of failing.
    EXPECT_EQ(ok("exists", Json{{"path", missing}}), false);
    put(root / "here", "");
    EXPECT_EQ(ok("exists", Json{{"path", at("here")}}), true);
    // The failed rename and copy did not create their destination.
    EXPECT_FALSE(stdfs::exists(root / "other"));
}

TEST_F(FsPluginTest, BadArgumentsAreRefusedBeforeAnythingRuns) {
    const std::string file = at("file.txt");
    struct Case {
        std::string command;
        Json arguments;
        std::string error;
    };
    // Each case is checked before any file is touched. write_file takes only byte arrays with
    // values up to 255. write_text_file takes only a string. Options must be an object with
    // boolean flags. The mode 04755 is refused where 0600 was accepted above. Lengths may not be
    // negative. Resource ids must be numbers, and an empty path is forbidden.
    const std::vector<Case> cases{
        {"read_file", Json::object(), "invalid args `path` for command `read_file`"},
        {"read_file", Json{{"path", 5}}, "invalid args `path` for command `read_file`"},
        {"write_file", Json{{"path", file}, {"data", "text"}}, "invalid args `data`"},
        {"write_file", Json{{"path", file}, {"data", {1u, 256u}}}, "invalid args `data`"},
        {"write_file", Json{{"path", file}}, "invalid args `data`"},
        {"write_text_file", Json{{"path", file}, {"data", {1u}}}, "invalid args `data`"},
        {"write_text_file", Json{{"path", file}, {"data", "x"}, {"options", "append"}},
         "invalid args `options`"},
        {"write_text_file", Json{{"path", file}, {"data", "x"}, {"options", {{"append", 1}}}},
         "invalid args `append`"},
        {"write_file", Json{{"path", file}, {"data", {1u}}, {"options", {{"mode", 04755u}}}},
         "invalid args `mode`"},
        {"mkdir", Json{{"path", file}, {"options", {{"recursive", "yes"}}}},
         "invalid args `recursive`"},
        {"truncate", Json{{"path", file}, {"length", -1}}, "invalid args `length`"},
        {"write", Json{{"rid", "one"}, {"data", {1u}}}, "invalid args `rid`"},
        {"read_text_file_lines_next", Json::object(), "invalid args `rid`"},
        {"rename", Json{{"oldPath", file}}, "invalid args `newPath`"},
        {"copy_file", Json{{"toPath", file}}, "invalid args `fromPath`"},
        {"read_file", Json{{"path", ""}}, "forbidden path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments.dump());
        EXPECT_CONTAINS(refusal(c.command, c.arguments), c.error);
    }
    // No refused call left anything in the folder.
    EXPECT_TRUE(stdfs::is_empty(root));
}

TEST_F(FsPluginTest, FoldersAreMadeListedAndRemoved) {
    // Non-recursive mkdir needs the parents and refuses an existing folder; recursive mkdir makes
    // the parents and succeeds again on an existing folder.
    EXPECT_CONTAINS(refusal("mkdir", Json{{"path", at("a/b/c")}}), "No such file or directory");
    ok("mkdir", Json{{"path", at("a/b/c")}, {"options", {{"recursive", true}}}});
    ok("mkdir", Json{{"path", at("a/b/c")}, {"options", {{"recursive", true}}}});
    EXPECT_CONTAINS(refusal("mkdir", Json{{"path", at("a/b/c")}}), "File exists");
    EXPECT_TRUE(stdfs::is_directory(root / "a/b/c"));

    put(root / "a/zeta.txt", "z");
    // Adds a link to a folder and a link to a missing target.
    stdfs::create_directory_symlink(root / "a/b", root / "a/link");
    stdfs::create_symlink(root / "a/gone", root / "a/dangling");
    // The listing is compared as a whole, in name order. isSymlink describes the entry itself. The
    // link to a folder also reports isDirectory, while the dangling link is neither a file nor a
    // folder.
    EXPECT_EQ(ok("read_dir", Json{{"path", at("a")}}), Json::parse(R"([
                {"name": "b", "isDirectory": true, "isFile": false, "isSymlink": false},
                {"name": "dangling", "isDirectory": false, "isFile": false, "isSymlink": true},
                {"name": "link", "isDirectory": true, "isFile": false, "isSymlink": true},
                {"name": "zeta.txt", "isDirectory": false, "isFile": true, "isSymlink": false}])"));

    // A non-empty folder is only removed with the recursive option.
    EXPECT_CONTAINS(refusal("remove", Json{{"path", at("a")}}), "Directory not empty");
    ok("remove", Json{{"path", at("a/zeta.txt")}});
    ok("remove", Json{{"path", at("a")}, {"options", {{"recursive", true}}}});
    EXPECT_FALSE(stdfs::exists(root / "a"));
}

TEST_F(FsPluginTest, FilesAreRenamedCopiedAndTruncated) {
    put(root / "first", "abcdef");
    put(root / "second", "old content");
    // Copying onto an existing file replaces its content.
    ok("copy_file", Json{{"fromPath", at("first")}, {"toPath", at("second")}});
    EXPECT_EQ(content_of(root / "second"), "abcdef");
    ok("rename", Json{{"oldPath", at("second")}, {"newPath", at("third")}});
    EXPECT_FALSE(stdfs::exists(root / "second"));
    ok("truncate", Json{{"path", at("third")}, {"length", 2u}});
    EXPECT_EQ(content_of(root / "third"), "ab");
    // Without a length, truncate empties the file.
    ok("truncate", Json{{"path", at("third")}});
    EXPECT_EQ(content_of(root / "third"), "");
    // `at("")` names the temporary folder itself; copying a folder fails with an error naming it.
    EXPECT_CONTAINS(refusal("copy_file", Json{{"fromPath", at("")}, {"toPath", at("copy")}}),
                    root.string());
}

TEST_F(FsPluginTest, HandlesOwnTheirFileAndAreClosedThroughTheResourceTable) {
    put(root / "out.bin", "previous");
    // create truncates an existing file and answers an unsigned resource id for the open handle.
    Json rid = ok("create", Json{{"path", at("out.bin")}});
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    EXPECT_EQ(content_of(root / "out.bin"), "");
    // write answers the number of bytes written, for an array argument and for a framed payload
    // alike.
    EXPECT_EQ(ok("write", Json{{"rid", rid}, {"data", {1u, 2u, 3u}}}), 3u);
    EXPECT_EQ(ok("write", framed(Json{{"rid", rid}}, "\x04")), 1u);
    EXPECT_EQ(content_of(root / "out.bin"), "\x01\x02\x03\x04");
    ok("ftruncate", Json{{"rid", rid}, {"length", 2u}});
    EXPECT_EQ(content_of(root / "out.bin"), "\x01\x02");

    // The shared handle taken from the table stays valid after close, which shows that closing the
    // resource closes the descriptor itself and not only the table entry.
    auto held = app->resources().get<OpenFile>(rid.get<ResourceId>());
    ASSERT_TRUE(held);
    EXPECT_EQ(app->resources().size(), 1u);
    EXPECT_TRUE(app->resources().close(rid.get<ResourceId>()));
    EXPECT_FALSE(held->is_open()) << "closing the resource closes its descriptor";
    EXPECT_EQ(app->resources().size(), 0u);
    // After close, the id no longer finds an open file, and the kept handle refuses writes with
    // its own error.
    EXPECT_CONTAINS(refusal("write", Json{{"rid", rid}, {"data", {5u}}}),
                    "no open file with resource id");
    EXPECT_CONTAINS(refusal("ftruncate", Json{{"rid", rid}}), "no open file with resource id");
    EXPECT_EQ(held->write(Bytes{5}).error(), "the file handle has been closed");
}

TEST_F(FsPluginTest, TextFilesAreReadLineByLine) {
    const std::string long_line(100'000, 'x');  // longer than one read
    // Covers a CRLF ending, an empty line, a line longer than one read and a last line with no
    // newline.
    put(root / "lines.txt", "one\r\ntwo\n\n" + long_line + "\nlast");
    Json rid = ok("read_text_file_lines", Json{{"path", at("lines.txt")}});
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    // The "\r" is dropped from "one"; after the last line every further call answers null.
    for (const Json& expected : {Json("one"), Json("two"), Json(""), Json(long_line), Json("last"),
                                 Json(nullptr), Json(nullptr)}) {
        EXPECT_EQ(ok("read_text_file_lines_next", Json{{"rid", rid}}), expected);
    }
    // A line reader's id is not an open file, so write refuses it.
    EXPECT_CONTAINS(refusal("write", Json{{"rid", rid}, {"data", {1u}}}), "no open file");

    EXPECT_TRUE(app->resources().close(rid.get<ResourceId>()));
    EXPECT_CONTAINS(refusal("read_text_file_lines_next", Json{{"rid", rid}}),
                    "no open line reader");

    // A trailing newline does not produce an empty last line.
    put(root / "ends.txt", "a\n");
    Json second = ok("read_text_file_lines", Json{{"path", at("ends.txt")}});
    EXPECT_EQ(ok("read_text_file_lines_next", Json{{"rid", second}}), "a");
    EXPECT_EQ(ok("read_text_file_lines_next", Json{{"rid", second}}), nullptr);
}

// A FIFO without a partner would hold a worker for ever on its open, and
// /dev/zero never ends: the commands that open files take regular files
// only, and refuse anything else without waiting on it.
TEST_F(FsPluginTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = at("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    put(root / "plain", "plain");
    struct Case {
        std::string command;
        Json arguments;
        std::string error;
    };
    // The shared error for commands that open a path.
    const std::string not_regular = "failed to open `" + fifo + "`: not a regular file";
    const std::vector<Case> cases{
        {"read_file", Json{{"path", fifo}}, not_regular},
        {"read_text_file", Json{{"path", fifo}}, not_regular},
        {"read_text_file_lines", Json{{"path", fifo}}, not_regular},
        {"write_file", Json{{"path", fifo}, {"data", {1u}}}, not_regular},
        {"write_text_file", Json{{"path", fifo}, {"data", "x"}, {"options", {{"append", true}}}},
         not_regular},
        {"create", Json{{"path", fifo}}, not_regular},
        {"truncate", Json{{"path", fifo}}, not_regular},
        {"copy_file", Json{{"fromPath", fifo}, {"toPath", at("copy")}},
         "failed to copy `" + fifo + "` to `" + at("copy") + "`: `" + fifo +
             "` is not a regular file"},
        {"copy_file", Json{{"fromPath", at("plain")}, {"toPath", fifo}},
         "failed to copy `" + at("plain") + "` to `" + fifo + "`: `" + fifo +
             "` is not a regular file"},
        {"read_dir", Json{{"path", fifo}},
         "failed to read the folder `" + fifo + "`: Not a directory"},
        {"read_file", Json{{"path", "/dev/zero"}},
         "failed to open `/dev/zero`: not a regular file"},
        {"read_text_file_lines", Json{{"path", "/dev/zero"}},
         "failed to open `/dev/zero`: not a regular file"},
        {"write_file", Json{{"path", "/dev/null"}, {"data", {1u}}},
         "failed to open `/dev/null`: not a regular file"},
        {"read_file", Json{{"path", root.string()}},
         "failed to open `" + root.string() + "`: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments.dump());
        IssuedCall call = app->call(*plugin, c.command, c.arguments);
        ASSERT_TRUE(call.handled);
        // Waits at most five seconds, so a command that blocks on the special file fails the test
        // instead of hanging it.
        auto reply = app->await(call, std::chrono::seconds(5));
        ASSERT_TRUE(reply) << "no answer: the command waits on the special file";
        EXPECT_FALSE(reply->success);
        EXPECT_EQ(reply->value, c.error);
    }
    // No refused copy created its target or touched its source.
    EXPECT_FALSE(stdfs::exists(root / "copy"));
    EXPECT_EQ(content_of(root / "plain"), "plain");
}

TEST_F(FsPluginTest, CopyingAFileOntoItselfLeavesItAsItWas) {
    put(root / "same", "content");
    // The symlink makes both names refer to the same file.
    stdfs::create_symlink(root / "same", root / "alias");
    EXPECT_EQ(
        refusal("copy_file", Json{{"fromPath", at("same")}, {"toPath", at("alias")}}),
        "failed to copy `" + at("same") + "` to `" + at("alias") + "`: they are the same file");
    EXPECT_EQ(content_of(root / "same"), "content");
    ::chmod(at("same").c_str(), 0640);
    ok("copy_file", Json{{"fromPath", at("same")}, {"toPath", at("copy")}});
    EXPECT_EQ(content_of(root / "copy"), "content");
    EXPECT_EQ(stdfs::status(at("copy")).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
}

// The error text for a read past `bound` bytes.
std::string too_large(std::size_t bound) {
    return "larger than " + std::to_string(bound) + " bytes, the most that one read takes";
}

// Sparse: `length` zero bytes, without writing them.
void make_sparse(const std::string& path, std::size_t length) {
    // The temporary ofstream creates or truncates the file; resize_file then extends it with zero
    // bytes.
    std::ofstream{path};
    stdfs::resize_file(path, length);
}

// A whole-file read takes at most kMaxFileReadBytes, one line at most
// kMaxLineBytes: more ends that call only, with its error text.
TEST_F(FsPluginTest, AReadLongerThanTheBoundEndsOnlyItsCall) {
    const std::string big = at("big");
    // One byte over the bound fails both whole-file reads, while a 64 KiB file under it is read in
    // full.
    make_sparse(big, kMaxFileReadBytes + 1);
    EXPECT_EQ(refusal("read_file", Json{{"path", big}}),
              "failed to read `" + big + "`: " + too_large(kMaxFileReadBytes));
    EXPECT_EQ(refusal("read_text_file", Json{{"path", big}}),
              "failed to read `" + big + "`: " + too_large(kMaxFileReadBytes));
    make_sparse(big, 64 * 1024);
    EXPECT_EQ(ok("read_file", Json{{"path", big}}).size(), 64u * 1024);

    // One line of zeros, as long as the file; the reader stays at the
    // error.
    const std::string line = at("line");
    // The file has no newline, so its one line is longer than kMaxLineBytes.
    make_sparse(line, kMaxLineBytes + 2);
    Json rid = ok("read_text_file_lines", Json{{"path", line}});
    // The second call gets the same error, because the reader does not move past an over-long
    // line.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(refusal("read_text_file_lines_next", Json{{"rid", rid}}),
                  "failed to read the next line: it is " + too_large(kMaxLineBytes));
    }
}

TEST_F(FsPluginTest, CommandsItDoesNotHaveAreLeftToTheShell) {
    // Commands the plugin lacks are not handled and never answered, leaving them to the shell.
    for (std::string_view command : {"open", "read", "stat", "seek", "scope-app-index", "watch"}) {
        IssuedCall call = app->call(*plugin, command, Json{{"path", at("x")}});
        EXPECT_FALSE(call.handled) << command;
        app->settle();
        EXPECT_EQ(call.replies(), 0u);
    }
}

// ---- scopes ----------------------------------------------------------------

AppContext fs_scope(std::vector<Json> allow, std::vector<Json> deny = {}) {
    // Builds a context whose only global scope is "fs", with the given allow list and an optional
    // deny list.
    return context_with_global_scopes({{"fs", ResolvedScope{std::move(allow), std::move(deny)}}});
}

class NarrowFsScopeTest : public FsPluginTest {
protected:
    AppContext context_for(const stdfs::path& folder) override {
        // Allows the "allowed" folder and everything under it, and denies everything under its
        // "private" folder; the deny entry is given as an object with a path.
        return fs_scope({(folder / "allowed").string(), (folder / "allowed/**").string()},
                        {Json{{"path", (folder / "allowed/private/**").string()}}});
    }
    void SetUp() override {
        // The base SetUp sets `root`, so the files can only be made after it.
        FsPluginTest::SetUp();
        stdfs::create_directories(root / "allowed/private");
        put(root / "secret.txt", "secret");
        put(root / "allowed/private/key", "key");
    }
};

// A call inside the scope works; each call outside it must fail with "forbidden path: " followed
// by the refused path.
TEST_F(NarrowFsScopeTest, PathsOutsideTheScopeAreRefusedAndLeftUntouched) {
    ok("write_text_file", Json{{"path", at("allowed/notes.txt")}, {"data", "fine"}});
    EXPECT_EQ(ok("read_text_file", Json{{"path", at("allowed/notes.txt")}}), "fine");

    struct Case {
        std::string command;
        Json arguments;
        std::string refused_path;
    };
    // rename is refused for its new path and copy_file for its source, while a recursive remove or
    // a rename of a folder is refused for a denied path inside it.
    const std::vector<Case> cases{
        {"write_text_file", Json{{"path", at("outside.txt")}, {"data", "x"}}, at("outside.txt")},
        {"read_file", Json{{"path", at("secret.txt")}}, at("secret.txt")},
        {"read_file", Json{{"path", at("allowed/private/key")}}, at("allowed/private/key")},
        {"remove", Json{{"path", at("secret.txt")}}, at("secret.txt")},
        {"truncate", Json{{"path", at("secret.txt")}}, at("secret.txt")},
        {"mkdir", Json{{"path", at("made")}}, at("made")},
        {"create", Json{{"path", at("made.bin")}}, at("made.bin")},
        {"rename", Json{{"oldPath", at("allowed/notes.txt")}, {"newPath", at("moved.txt")}},
         at("moved.txt")},
        {"copy_file", Json{{"fromPath", at("secret.txt")}, {"toPath", at("allowed/copy.txt")}},
         at("secret.txt")},
        // The folder itself is in scope, what is inside it is not.
        {"remove", Json{{"path", at("allowed/private")}, {"options", {{"recursive", true}}}},
         at("allowed/private/key")},
        {"rename", Json{{"oldPath", at("allowed/private")}, {"newPath", at("allowed/open")}},
         at("allowed/private/key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments.dump());
        EXPECT_EQ(refusal(c.command, c.arguments), "forbidden path: " + c.refused_path);
    }
    // A path containing `..` is refused with an error about it.
    EXPECT_CONTAINS(refusal("read_file", Json{{"path", at("allowed/../secret.txt")}}), "`..`");
    EXPECT_CONTAINS(
        refusal("write_text_file", Json{{"path", at("allowed/../outside.txt")}, {"data", "x"}}),
        "`..`");

    // Refused calls changed no file and created none of their targets.
    EXPECT_EQ(content_of(root / "secret.txt"), "secret");
    EXPECT_EQ(content_of(root / "allowed/private/key"), "key");
    EXPECT_EQ(content_of(root / "allowed/notes.txt"), "fine");
    for (const char* created :
         {"outside.txt", "made", "made.bin", "moved.txt", "allowed/copy.txt", "allowed/open"}) {
        EXPECT_FALSE(stdfs::exists(root / created)) << created;
    }
}

TEST(FsPluginSettings, LeadingDotNamesAreInScopeOnlyWhenTheSettingSaysSo) {
    const stdfs::path folder = make_temp_folder();
    put(folder / ".profile", "dotted");
    // program_settings("fs") sets requireLiteralLeadingDot to false, so the dotted name can be
    // read; with the setting true, or with null settings, it is a forbidden path.
    const std::vector<std::pair<Json, bool>> cases{
        {program_settings("fs"), true},  // requireLiteralLeadingDot false
        {Json{{"requireLiteralLeadingDot", true}}, false},
        {Json(), false},
    };
    for (const auto& [settings, readable] : cases) {
        SCOPED_TRACE(settings.dump());
        FakeApp app;
        auto plugin = make_fs_plugin();
        ASSERT_TRUE(plugin->initialize(app, settings));
        Delivery reply =
            app.run(*plugin, "read_text_file", Json{{"path", (folder / ".profile").string()}});
        EXPECT_EQ(reply.success, readable) << reply.value;
        EXPECT_EQ(reply.value, readable
                                   ? Json("dotted")
                                   : Json("forbidden path: " + (folder / ".profile").string()));
    }
    // This test has no fixture, so it removes its own folder.
    stdfs::remove_all(folder);
}

TEST(FsPluginSettings, BrokenSettingsOrScopesFailInitialize) {
    // A non-boolean setting, settings that are not an object, a scope entry that is a number, a
    // "$NOWHERE" pattern and a pattern with an unclosed bracket each make initialize fail.
    const std::vector<std::pair<AppContext (*)(), Json>> cases{
        {[] { return config::build_app_context(); }, Json{{"requireLiteralLeadingDot", "no"}}},
        {[] { return config::build_app_context(); }, Json("fs")},
        {[] { return fs_scope({Json(42)}); }, Json()},
        {[] { return fs_scope({"$NOWHERE/**"}); }, Json()},
        {[] { return fs_scope({"/tmp/[unclosed"}); }, Json()},
    };
    for (const auto& [context, settings] : cases) {
        // Each case builds a fresh context through its function.
        FakeApp app(context());
        auto initialized = make_fs_plugin()->initialize(app, settings);
        EXPECT_FALSE(initialized) << settings;
    }
}

}  // namespace
}  // namespace kt::shell::testing
