/*
 * Builds command keys and holds the resolved grant and scope maps in a State object guarded by one
 * mutex. Callers take a Locked handle from lock() and check a call with resolve(). In resolve(), a
 * deny grant that admits the caller vetoes the call before the allow grants are filtered. The
 * scope lookups lock the same mutex and memoise each converted entry list per scope and entry
 * type, so conversion runs once per pair unless it fails. A thread holding a Locked must release
 * it before asking for a scope, because std::mutex is not recursive.
 */
#include "shell/acl/capability_table.h"

#include "shell/support/fatal.h"

namespace kt::shell {

CommandKey make_command_key(std::string_view plugin, std::string_view command) {
    CommandKey key;
    // The 7 is the length of "plugin:" and the 1 is the '|'. For example, plugin "fs" with command
    // "read" gives "plugin:fs|read", which is 7+2+1+4 = 14 bytes.
    key.reserve(7 + plugin.size() + 1 + command.size());
    key += "plugin:";
    key += plugin;
    key += '|';
    key += command;
    return key;
}

bool ExecutionContext::admits(const CallerContext& caller) const {
    // A grant without a URL pattern admits only local callers; a remote grant admits only remote
    // callers whose URL matches its pattern, never a local caller.
    if (!url_) return caller.is_local();
    return !caller.is_local() && url_->matches(caller.url);
}

namespace {

// Converted scope entries of one scope, by the entry type asked for.
using ConversionSlot = std::map<std::type_index, std::shared_ptr<const void>>;

}  // namespace

struct CapabilityTable::State {
    CatalogueMap catalogues;
    Resolution resolution;
    mutable std::mutex mutex;
    // One slot for each command scope id, and one for each plugin whose
    // global scope has been asked for.
    mutable std::map<std::uint64_t, ConversionSlot> command_scope_cache;
    // Filled lazily by cached_global_scope; std::less<> lets a string_view plugin name be looked
    // up without building a std::string.
    mutable std::map<std::string, ConversionSlot, std::less<>> global_scope_cache;
};

CapabilityTable::CapabilityTable(CatalogueMap catalogues, Resolution resolution)
    : state_(std::make_unique<State>()) {
    state_->catalogues = std::move(catalogues);
    state_->resolution = std::move(resolution);
    // Pre-creating a slot for every held scope id is what makes cached_command_scope treat any id
    // without a slot as fatal rather than as a cache miss.
    for (const auto& [id, scope] : state_->resolution.command_scopes) {
        state_->command_scope_cache.emplace(id, ConversionSlot{});
    }
}

// Defaulted here, where State is complete, since unique_ptr<State> needs the full type to destroy
// it. A moved-from table has no State and may only be assigned to or destroyed.
CapabilityTable::CapabilityTable(CapabilityTable&&) noexcept = default;
CapabilityTable& CapabilityTable::operator=(CapabilityTable&&) noexcept = default;
CapabilityTable::~CapabilityTable() = default;

const CatalogueMap& CapabilityTable::catalogues() const noexcept {
    return state_->catalogues;
}
const Resolution& CapabilityTable::resolution() const noexcept {
    return state_->resolution;
}

CapabilityTable::Locked::Locked(const CapabilityTable& table)
    : table_(table), lock_(table.state_->mutex) {}

bool CapabilityTable::Locked::own_commands_checked() const noexcept {
    return table_.state_->resolution.own_commands_checked;
}

namespace {

bool any_matches(const std::vector<Glob>& patterns, std::string_view label) {
    for (const Glob& pattern : patterns) {
        if (pattern.matches(label)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::vector<ResolvedGrant>> CapabilityTable::Locked::resolve(
    std::string_view command, std::string_view window, std::string_view webview,
    const CallerContext& caller) const {
    const Resolution& r = table_.state_->resolution;
    // Deny grants are tested only on caller context, not on window or web-view labels, so an
    // admitting deny rejects the call from every window.
    if (auto denied = r.denied_commands.find(command); denied != r.denied_commands.end()) {
        for (const ResolvedGrant& grant : denied->second) {
            if (grant.context.admits(caller)) return std::nullopt;
        }
    }
    auto allowed = r.allowed_commands.find(command);
    if (allowed == r.allowed_commands.end()) return std::nullopt;
    std::vector<ResolvedGrant> kept;
    for (const ResolvedGrant& grant : allowed->second) {
        if (!grant.context.admits(caller)) continue;
        // A grant is kept when either its web-view or its window patterns match; a grant with both
        // lists empty is never kept.
        if (any_matches(grant.webview_patterns, webview) ||
            any_matches(grant.window_patterns, window)) {
            kept.push_back(grant);
        }
    }
    // No admitting grant and an explicit deny both yield nullopt, so the caller cannot tell them
    // apart.
    if (kept.empty()) return std::nullopt;
    return kept;
}

std::expected<CapabilityTable::Converted, std::string> CapabilityTable::cached_command_scope(
    std::uint64_t id, std::type_index type, Converter convert) const {
    std::lock_guard lock(state_->mutex);
    auto slot = state_->command_scope_cache.find(id);
    auto scope = state_->resolution.command_scopes.find(id);
    if (slot == state_->command_scope_cache.end() ||
        scope == state_->resolution.command_scopes.end()) {
        // A grant referring to a scope id the table does not hold is treated as an unrecoverable
        // inconsistency of the resolution.
        raise_fatal("a grant names the command scope " + std::to_string(id) +
                    ", which the capability table does not hold");
    }
    if (auto hit = slot->second.find(type); hit != slot->second.end()) return hit->second;
    auto converted = convert(scope->second);
    // A failed conversion is not stored, so the next request for this id and type converts again
    // and reports the error again.
    if (!converted) return std::unexpected(converted.error());
    slot->second.emplace(type, *converted);
    return *converted;
}

std::expected<std::optional<CapabilityTable::Converted>, std::string>
CapabilityTable::cached_global_scope(std::string_view plugin, std::type_index type,
                                     Converter convert) const {
    std::lock_guard lock(state_->mutex);
    auto scope = state_->resolution.global_scopes.find(plugin);
    // No global scope is a success holding an empty optional, and no cache slot is created for
    // that plugin.
    if (scope == state_->resolution.global_scopes.end()) return std::optional<Converted>();
    auto slot = state_->global_scope_cache.find(plugin);
    if (slot == state_->global_scope_cache.end()) {
        slot = state_->global_scope_cache.emplace(std::string(plugin), ConversionSlot{}).first;
    }
    if (auto hit = slot->second.find(type); hit != slot->second.end()) {
        return std::optional<Converted>(hit->second);
    }
    auto converted = convert(scope->second);
    if (!converted) return std::unexpected(converted.error());
    slot->second.emplace(type, *converted);
    return std::optional<Converted>(*converted);
}

}  // namespace kt::shell
