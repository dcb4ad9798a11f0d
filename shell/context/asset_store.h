/*
 * Defines the interface through which the shell reads built-in page assets and their
 * content-security hashes, plus an in-memory implementation. EmbeddedAssets takes its maps at
 * construction and afterwards only reads them.
 */
#pragma once

// The page assets built into the program, as the shell reads them.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kt::shell {

class AssetStore {
public:
    using Content = std::vector<std::uint8_t>;

    virtual ~AssetStore() = default;
    // A hook run before use; the in-memory store needs no work here.
    virtual void prepare() = 0;
    // The returned span points into the store's own bytes and is valid only while the store lives.
    virtual std::optional<std::span<const std::uint8_t>> get_asset(std::string_view path) const = 0;
    virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
        const = 0;
    // The global hashes, then the page's own.
    virtual std::vector<std::string> content_security_hashes(std::string_view page) const = 0;
};

// A store that holds its collections in memory.
class EmbeddedAssets final : public AssetStore {
public:
    EmbeddedAssets() = default;
    EmbeddedAssets(std::map<std::string, Content, std::less<>> assets,
                   std::vector<std::string> global_hashes,
                   std::map<std::string, std::vector<std::string>, std::less<>> page_hashes)
        : assets_(std::move(assets))
        , global_hashes_(std::move(global_hashes))
        , page_hashes_(std::move(page_hashes)) {}

    void prepare() override {}

    std::optional<std::span<const std::uint8_t>> get_asset(std::string_view path) const override {
        // The transparent comparator lets a string_view be looked up without building a
        // std::string.
        auto it = assets_.find(path);
        if (it == assets_.end()) return std::nullopt;
        return std::span<const std::uint8_t>(it->second);
    }

    std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
        const override {
        std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> all;
        // Map order means entries come sorted by path; names and bytes are views into the store.
        for (const auto& [path, content] : assets_) all.emplace_back(path, content);
        return all;
    }

    std::vector<std::string> content_security_hashes(std::string_view page) const override {
        // E.g. globals ["g1"] and page "index.html" with ["p1"] give ["g1", "p1"]; an unknown page
        // gets only the globals.
        std::vector<std::string> hashes = global_hashes_;
        if (auto it = page_hashes_.find(page); it != page_hashes_.end()) {
            hashes.insert(hashes.end(), it->second.begin(), it->second.end());
        }
        return hashes;
    }

private:
    std::map<std::string, Content, std::less<>> assets_;
    std::vector<std::string> global_hashes_;
    std::map<std::string, std::vector<std::string>, std::less<>> page_hashes_;
};

}  // namespace kt::shell
