// The built-in root certificates are the public set of the ca-certificates
// package and nothing else: no certificate that an administrator added to
// the build machine is trusted by the program built there.

#include "shell/net/root_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kt::shell {
namespace {

namespace fs = std::filesystem;

// The public set: one PEM file per certificate, as the ca-certificates
// package installs it.
const fs::path kPublicSet = "/usr/share/ca-certificates/mozilla";
// Where an administrator adds certificates of the machine's own.
const fs::path kLocalCertificates = "/usr/local/share/ca-certificates";

std::string_view builtin_bundle() {
    return {builtin_root_certificates().data(), builtin_root_certificates().size()};
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The *.crt files of `folder`, in name order; with `recursive`, also those
// of its sub-folders.
std::vector<fs::path> certificate_files(const fs::path& folder, bool recursive) {
    std::vector<fs::path> files;
    std::error_code error;
    auto add = [&](const fs::directory_entry& entry) {
        if (entry.path().extension() == ".crt" && entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) add(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder, error)) add(entry);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The base64 bodies of the PEM certificates in `text`, white space removed,
// so that the same certificate compares equal however its lines are broken.
std::vector<std::string> certificate_bodies(std::string_view text) {
    constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    std::vector<std::string> bodies;
    for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
         at = text.find(kBegin, at)) {
        at += kBegin.size();
        std::size_t end = text.find(kEnd, at);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "a certificate without its end line";
            break;
        }
        std::string body;
        for (char c : text.substr(at, end - at)) {
            if (c != '\n' && c != '\r' && c != ' ' && c != '\t') body += c;
        }
        bodies.push_back(std::move(body));
        at = end + kEnd.size();
    }
    return bodies;
}

std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

TEST(BuiltinRootCertificates, AreThePublicSetExactly) {
    const std::vector<fs::path> files = certificate_files(kPublicSet, /*recursive=*/false);
    ASSERT_GT(files.size(), 100u) << kPublicSet;
    // One certificate per file of the public set, and no other.
    EXPECT_EQ(count_of(builtin_bundle(), "BEGIN CERTIFICATE"), files.size());

    // Byte for byte: the files in name order, each ending in a line break.
    std::string joined;
    for (const fs::path& file : files) {
        joined += read_file(file);
        if (!joined.empty() && joined.back() != '\n') joined += '\n';
    }
    EXPECT_EQ(builtin_bundle().size(), joined.size());
    EXPECT_TRUE(builtin_bundle() == joined) << "the built-in bundle differs from " << kPublicSet;
}

TEST(BuiltinRootCertificates, HoldNoCertificateTheMachineAdded) {
    const std::vector<std::string> builtin = certificate_bodies(builtin_bundle());
    const std::set<std::string> builtin_set(builtin.begin(), builtin.end());
    std::set<std::string> public_set;
    for (const fs::path& file : certificate_files(kPublicSet, /*recursive=*/false)) {
        for (std::string& body : certificate_bodies(read_file(file))) {
            public_set.insert(std::move(body));
        }
    }

    std::size_t local = 0;
    for (const fs::path& file : certificate_files(kLocalCertificates, /*recursive=*/true)) {
        for (const std::string& body : certificate_bodies(read_file(file))) {
            // A public certificate that was also added locally is no fault.
            if (public_set.contains(body)) continue;
            ++local;
            EXPECT_FALSE(builtin_set.contains(body))
                << "the built-in roots hold the local certificate " << file;
        }
    }
    if (local == 0)
        GTEST_SKIP() << "this machine has no certificates of its own in " << kLocalCertificates;
}

}  // namespace
}  // namespace kt::shell
