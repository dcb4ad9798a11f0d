#pragma once

// The resolved grants: which commands the page may call, from which
// context and window, and within which scopes.  Everything is resolved
// before the table is built; checking a call is one map lookup and a test
// of the grants under that key.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "shell/acl/glob.h"
#include "shell/acl/permission_catalogue.h"
#include "shell/acl/url_pattern.h"
#include "shell/support/json.h"

namespace kt::shell {

// "plugin:<plugin>|<command>".
using CommandKey = std::string;
CommandKey make_command_key(std::string_view plugin, std::string_view command);

// The context a call comes from, as the bridge decided it.
struct CallerContext {
    enum class Kind : std::uint8_t { local, remote };
    Kind kind = Kind::local;
    std::string url;  // the caller's URL, for a remote caller

    static CallerContext local() { return {}; }
    static CallerContext remote(std::string url) { return {Kind::remote, std::move(url)}; }
    bool is_local() const noexcept { return kind == Kind::local; }
};

// The context from which a grant admits calls.
class ExecutionContext {
public:
    static ExecutionContext local() { return ExecutionContext(); }
    static ExecutionContext remote(UrlPattern url) { return ExecutionContext(std::move(url)); }

    bool is_local() const noexcept { return !url_; }
    const std::optional<UrlPattern>& url_pattern() const noexcept { return url_; }
    bool admits(const CallerContext& caller) const;

private:
    ExecutionContext() = default;
    explicit ExecutionContext(UrlPattern url) : url_(std::move(url)) {}
    std::optional<UrlPattern> url_;
};

struct ResolvedGrant {
    ExecutionContext context = ExecutionContext::local();
    std::vector<Glob> window_patterns;
    std::vector<Glob> webview_patterns;
    std::optional<std::uint64_t> scope_id;
};

struct ResolvedScope {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

using GrantMap = std::map<CommandKey, std::vector<ResolvedGrant>, std::less<>>;

// What the resolution of the configuration's capabilities yields.
struct Resolution {
    bool own_commands_checked = false;
    GrantMap allowed_commands;
    GrantMap denied_commands;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope, std::less<>> global_scopes;
};

// Scope entries converted into the form a command works with.  `Entry`
// provides `static std::expected<Entry, std::string> from_scope_entry(const Json&)`.
template <class Entry>
struct ScopeEntries {
    std::vector<Entry> allow;
    std::vector<Entry> deny;
};

class CapabilityTable {
public:
    CapabilityTable(CatalogueMap catalogues, Resolution resolution);
    CapabilityTable(CapabilityTable&&) noexcept;
    CapabilityTable& operator=(CapabilityTable&&) noexcept;
    ~CapabilityTable();

    // Access under the table's lock.
    class Locked {
    public:
        // The grants that admit the call, in stored order, or none.
        std::optional<std::vector<ResolvedGrant>> resolve(std::string_view command,
                                                          std::string_view window,
                                                          std::string_view webview,
                                                          const CallerContext& caller) const;
        bool own_commands_checked() const noexcept;

    private:
        friend class CapabilityTable;
        Locked(const CapabilityTable& table);
        const CapabilityTable& table_;
        std::unique_lock<std::mutex> lock_;
    };
    Locked lock() const { return Locked(*this); }

    // The command scope of a call: the entries of its grants' scope ids,
    // joined in the grants' order.  Converted once per id and entry type.
    template <class Entry>
    std::expected<ScopeEntries<Entry>, std::string> command_scope(
        std::span<const ResolvedGrant> grants) const;

    // The scope stored for a whole plugin, or none.
    template <class Entry>
    std::expected<std::optional<ScopeEntries<Entry>>, std::string> global_scope(
        std::string_view plugin) const;

    // The unconverted data, read-only; the catalogues are reference data.
    const CatalogueMap& catalogues() const noexcept;
    const Resolution& resolution() const noexcept;

private:
    using Converted = std::shared_ptr<const void>;
    using Converter = std::expected<Converted, std::string> (*)(const ResolvedScope&);

    std::expected<Converted, std::string> cached_command_scope(std::uint64_t id,
                                                               std::type_index type,
                                                               Converter convert) const;
    std::expected<std::optional<Converted>, std::string> cached_global_scope(
        std::string_view plugin, std::type_index type, Converter convert) const;

    template <class Entry>
    static std::expected<Converted, std::string> convert(const ResolvedScope& scope);

    struct State;
    std::unique_ptr<State> state_;
};

// ---- templates ------------------------------------------------------------

template <class Entry>
std::expected<CapabilityTable::Converted, std::string> CapabilityTable::convert(
    const ResolvedScope& scope) {
    auto entries = std::make_shared<ScopeEntries<Entry>>();
    for (const Json& value : scope.allow) {
        auto entry = Entry::from_scope_entry(value);
        if (!entry) return std::unexpected(entry.error());
        entries->allow.push_back(std::move(*entry));
    }
    for (const Json& value : scope.deny) {
        auto entry = Entry::from_scope_entry(value);
        if (!entry) return std::unexpected(entry.error());
        entries->deny.push_back(std::move(*entry));
    }
    return Converted(std::move(entries));
}

template <class Entry>
std::expected<ScopeEntries<Entry>, std::string> CapabilityTable::command_scope(
    std::span<const ResolvedGrant> grants) const {
    ScopeEntries<Entry> joined;
    for (const ResolvedGrant& grant : grants) {
        if (!grant.scope_id) continue;
        auto part = cached_command_scope(*grant.scope_id, typeid(Entry), &convert<Entry>);
        if (!part) return std::unexpected(part.error());
        const auto& entries = *static_cast<const ScopeEntries<Entry>*>(part->get());
        joined.allow.insert(joined.allow.end(), entries.allow.begin(), entries.allow.end());
        joined.deny.insert(joined.deny.end(), entries.deny.begin(), entries.deny.end());
    }
    return joined;
}

template <class Entry>
std::expected<std::optional<ScopeEntries<Entry>>, std::string> CapabilityTable::global_scope(
    std::string_view plugin) const {
    auto cached = cached_global_scope(plugin, typeid(Entry), &convert<Entry>);
    if (!cached) return std::unexpected(cached.error());
    if (!*cached) return std::optional<ScopeEntries<Entry>>();
    return std::optional<ScopeEntries<Entry>>(
        *static_cast<const ScopeEntries<Entry>*>((*cached)->get()));
}

}  // namespace kt::shell
