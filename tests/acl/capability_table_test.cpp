/*
 * Tests the capability table built from the program's grant resolution for the window "main". It
 * checks how resolved grants are stored and ordered, how file-system and HTTP command scopes are
 * converted and joined, and how check_call sends a named call to a plugin, to the command handler,
 * or to a refusal. The fixture builds one table from an empty catalogue map and
 * config::build_resolution("main"). Its check and refusal helpers pass one label as both the
 * window callback's result and the window argument. Standalone tests cover caller-context
 * decisions, plugin name splitting, and deny-over-allow resolution on a hand-built Resolution.
 */
#include "shell/acl/capability_table.h"

#include <gtest/gtest.h>

#include "shell/acl/call_check.h"
#include "shell/acl/caller_context.h"
#include "src/config/capability_grants.h"

namespace kt::shell {
namespace {

class CapabilityTableTest : public testing::Test {
protected:
    // Declared before resolution because members initialise in declaration order, so the reference
    // below binds to a table that is already constructed; resolution is valid only while this
    // table lives.
    CapabilityTable table{CatalogueMap{}, config::build_resolution("main")};
    const Resolution& resolution = table.resolution();

    // The lambda hands back the same label that is passed as the window argument, so each check
    // asks about a single window; the caller defaults to the local context.
    CallDecision check(std::string_view name, const CallerContext& caller = CallerContext::local(),
                       std::string window = "main") {
        return check_call(
            table, name, [&] { return window; }, window, caller);
    }
    // Returns the refusal message, or the marker "<not refused>" for any other decision, so a
    // mismatch prints which way the call went instead of failing inside std::get.
    std::string refusal(std::string_view name, const CallerContext& caller = CallerContext::local(),
                        std::string window = "main") {
        CallDecision decision = check(name, caller, std::move(window));
        const auto* refused = std::get_if<Refused>(&decision);
        return refused ? refused->message : "<not refused>";
    }
};

// The program's resolution has no deny entries and leaves its own commands unchecked. Every grant
// is local, is bound to the single window pattern "main", and has no webview patterns.
TEST_F(CapabilityTableTest, HoldsTheResolvedGrantsInKeyOrder) {
    EXPECT_FALSE(resolution.own_commands_checked);
    EXPECT_TRUE(resolution.denied_commands.empty());
    // 121 keys holding 124 grants leaves three extra grants. The fs test below finds 2 on
    // plugin:fs|exists and 3 on plugin:fs|mkdir, which is (2-1)+(3-1) = 3, so every other key
    // holds exactly one grant.
    ASSERT_EQ(resolution.allowed_commands.size(), 121u);
    std::size_t grants = 0;
    for (const auto& [key, list] : resolution.allowed_commands) {
        ASSERT_FALSE(list.empty()) << key;
        for (const ResolvedGrant& grant : list) {
            EXPECT_TRUE(grant.context.is_local()) << key;
            ASSERT_EQ(grant.window_patterns.size(), 1u) << key;
            EXPECT_EQ(grant.window_patterns[0].pattern(), "main");
            EXPECT_TRUE(grant.webview_patterns.empty());
            // A grant carries a scope id exactly when its key belongs to the http plugin.
            EXPECT_EQ(grant.scope_id.has_value(), key.starts_with("plugin:http|")) << key;
        }
        grants += list.size();
    }
    EXPECT_EQ(grants, 124u);
    // allowed_commands iterates in ascending key order, so the plugin:app keys come first and
    // plugin:window|title sorts last.
    auto it = resolution.allowed_commands.begin();
    EXPECT_EQ(it->first, "plugin:app|identifier");
    EXPECT_EQ(std::next(it, 2)->first, "plugin:app|shell_version");
    EXPECT_EQ(std::next(it, 3)->first, "plugin:app|version");
    EXPECT_EQ(resolution.allowed_commands.rbegin()->first, "plugin:window|title");
}

TEST_F(CapabilityTableTest, FileSystemCommandsHaveNoCommandScopeButTheGlobalOne) {
    struct PathEntry {
        std::string glob;
        // from_scope_entry is the conversion that command_scope and global_scope apply to each
        // JSON scope entry; a non-string entry becomes an error instead of a path.
        static std::expected<PathEntry, std::string> from_scope_entry(const Json& v) {
            if (!v.is_string()) return std::unexpected(std::string("not a path"));
            return PathEntry{v.get<std::string>()};
        }
    };
    for (auto [key, count] : {std::pair{"plugin:fs|exists", 2u}, {"plugin:fs|mkdir", 3u}}) {
        // lock() gives the view that resolve works on. resolve takes the command key, two window
        // labels and the caller context, and yields the matching grants or nothing.
        auto grants = table.lock().resolve(key, "main", "main", CallerContext::local());
        ASSERT_TRUE(grants) << key;
        EXPECT_EQ(grants->size(), count) << key;
        auto scope = table.command_scope<PathEntry>(*grants);
        ASSERT_TRUE(scope);
        EXPECT_TRUE(scope->allow.empty() && scope->deny.empty());
    }
    // The outer check is that the conversion succeeded; the inner one is whether the plugin has a
    // global scope at all, which dialog does not.
    auto fs = table.global_scope<PathEntry>("fs");
    ASSERT_TRUE(fs && *fs);
    ASSERT_EQ((*fs)->allow.size(), 1u);
    EXPECT_EQ((*fs)->allow[0].glob, "**/*");
    EXPECT_TRUE((*fs)->deny.empty());
    EXPECT_FALSE(*table.global_scope<PathEntry>("dialog"));
}

// The conversion count lives in a static member, so it persists across every table and every test
// in this binary. Each entry is read as an object with a url field.
struct CountingUrlEntry {
    std::string url;
    static inline int conversions = 0;
    static std::expected<CountingUrlEntry, std::string> from_scope_entry(const Json& v) {
        ++conversions;
        return CountingUrlEntry{v.at("url").get<std::string>()};
    }
};

TEST_F(CapabilityTableTest, FetchCommandsGetTheirOwnScopeConvertedOnce) {
    const std::vector<std::string> expected{"https://*", "https://*:*", "http://*", "https://*:*"};
    const std::pair<const char*, std::uint64_t> commands[] = {{"plugin:http|fetch", 1},
                                                              {"plugin:http|fetch_cancel", 2},
                                                              {"plugin:http|fetch_read_body", 3},
                                                              {"plugin:http|fetch_send", 4}};
    for (auto [key, id] : commands) {
        auto grants = table.lock().resolve(key, "main", "main", CallerContext::local());
        ASSERT_TRUE(grants && grants->size() == 1u) << key;
        EXPECT_EQ((*grants)[0].scope_id, id);
        // The second round must reuse the scope converted in the first, because the conversion
        // count is checked only after both rounds.
        for (int round = 0; round < 2; ++round) {
            auto scope = table.command_scope<CountingUrlEntry>(*grants);
            ASSERT_TRUE(scope) << scope.error();
            std::vector<std::string> urls;
            for (const auto& entry : scope->allow) urls.push_back(entry.url);
            EXPECT_EQ(urls, expected) << key;
            EXPECT_TRUE(scope->deny.empty());
        }
    }
    // Had each round converted again, the count would be 4 entries × 2 rounds × 4 ids = 32.
    EXPECT_EQ(CountingUrlEntry::conversions, 16);  // four entries, once per id
    // Each id holds a copy of its own.
    EXPECT_NE(&resolution.command_scopes.at(1).allow, &resolution.command_scopes.at(4).allow);
    // Equal contents at different addresses: scopes are kept per id and not deduplicated by
    // content.
    EXPECT_EQ(resolution.command_scopes.at(1).allow, resolution.command_scopes.at(4).allow);
}

// Joining the fetch and fetch_send grants gives 4 + 4 = 8 allow entries, so duplicates across
// grants, and within a scope, are kept.
TEST_F(CapabilityTableTest, ScopesOfSeveralGrantsAreJoinedInOrder) {
    auto fetch = *table.lock().resolve("plugin:http|fetch", "main", "main", CallerContext::local());
    auto send =
        *table.lock().resolve("plugin:http|fetch_send", "main", "main", CallerContext::local());
    std::vector<ResolvedGrant> both{fetch[0], send[0]};
    auto scope = table.command_scope<CountingUrlEntry>(both);
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->allow.size(), 8u);
}

// A URL counts as local only when it has the page location's origin or uses the kestrin scheme
// with host localhost. The origin is scheme, host compared without case, and port, where 443 is
// https's default. An http or https URL on a localhost name stays remote.
TEST(CallerContextRules, OnlyThePageLocationsOriginAndTheShellsOwnAreLocal) {
    auto page = Url::parse("https://kestrin.example/tool/index.html");
    ASSERT_TRUE(page);
    const std::pair<const char*, bool> cases[] = {
        {"https://kestrin.example/tool/index.html", true},
        {"https://kestrin.example/other/page.html?x=1#y", true},
        {"https://kestrin.example:443/", true},
        {"https://KESTRIN.example/", true},
        {"https://kestrin.example:8443/tool/index.html", false},
        {"http://kestrin.example/tool/index.html", false},
        {"https://evil.example/tool/index.html", false},
        {"https://kestrin.example.evil.example/", false},
        // The shell's own address is a scheme that only it serves ...
        {"kestrin://localhost/", true},
        {"kestrin://localhost/index.html?x#y", true},
        {"KESTRIN://LOCALHOST/", true},
        {"kestrin://localhost.evil.example/", false},
        {"kestrin://evil.example/", false},
        // ... not a name that any server of this machine can answer under.
        {"http://kestrin.localhost/", false},
        {"http://kestrin.localhost:8080/", false},
        {"https://kestrin.localhost/index.html", false},
        {"http://localhost/", false},
        {"about:blank", false},
        {"", false},
    };
    // Only is_local() is compared here; the URL a decision carries is checked further down.
    for (auto [url, local] : cases) {
        EXPECT_EQ(decide_caller_context(url, *page).is_local(), local) << url;
    }
    // In a development build the development location is the page base.
    auto dev = Url::parse("http://localhost:1420/");
    EXPECT_TRUE(decide_caller_context("http://localhost:1420/index.html", *dev).is_local());
    EXPECT_FALSE(decide_caller_context("http://127.0.0.1:1420/index.html", *dev).is_local());
    EXPECT_FALSE(decide_caller_context("http://localhost:1421/index.html", *dev).is_local());
    // A remote decision still carries the caller's URL unchanged.
    EXPECT_EQ(decide_caller_context("http://127.0.0.1:1420/x", *dev).url,
              "http://127.0.0.1:1420/x");
    // With no page location, even the development address is remote.
    EXPECT_FALSE(decide_caller_context("http://localhost:1420/", std::nullopt).is_local());
    // A custom protocol is served under the shell's scheme only.
    const std::vector<std::string> protocols{"files"};
    // A listed protocol adds the host <protocol>.localhost under the kestrin scheme only; the same
    // host under http, or an unlisted name, stays remote.
    EXPECT_TRUE(decide_caller_context("kestrin://files.localhost/a", *page, protocols).is_local());
    EXPECT_FALSE(decide_caller_context("http://files.localhost/a", *page, protocols).is_local());
    EXPECT_FALSE(decide_caller_context("kestrin://other.localhost/", *page, protocols).is_local());
}

// A case change, trailing space, missing or extra character, missing command part, or ungranted
// command all get the same text, Command <name> not allowed by ACL.
TEST_F(CapabilityTableTest, KeysAreComparedExactly) {
    for (const char* name :
         {"plugin:window|set_title", "plugin:window|Title", "plugin:window|titles",
          "plugin:window|titl", "plugin:Window|title", "plugin:window|title ", "plugin:window",
          "plugin:|title", "plugin:fs|open"}) {
        EXPECT_EQ(refusal(name), std::string("Command ") + name + " not allowed by ACL") << name;
    }
    // The exact granted key is admitted and goes to the window plugin.
    EXPECT_TRUE(std::holds_alternative<ToPlugin>(check("plugin:window|title")));
}

// An admitted plugin call is split into plugin and command, and carries every grant that matched,
// three for plugin:fs|mkdir.
TEST_F(CapabilityTableTest, AdmittedCallsGoToTheirPluginWithTheirGrants) {
    auto decision = check("plugin:tray|new");
    ASSERT_TRUE(std::holds_alternative<ToPlugin>(decision));
    EXPECT_EQ(std::get<ToPlugin>(decision).plugin, "tray");
    EXPECT_EQ(std::get<ToPlugin>(decision).command, "new");

    decision = check("plugin:fs|mkdir");
    ASSERT_TRUE(std::holds_alternative<ToPlugin>(decision));
    EXPECT_EQ(std::get<ToPlugin>(decision).grants.size(), 3u);

    // Another window, or a remote page, is refused even a granted command.
    EXPECT_EQ(refusal("plugin:window|title", CallerContext::local(), "settings"),
              "Command plugin:window|title not allowed by ACL");
    // The label settings does not match the grants' main pattern, and a remote caller does not
    // match their local context, so both get the plain refusal.
    EXPECT_EQ(refusal("plugin:window|title", CallerContext::remote("https://evil.example/")),
              "Command plugin:window|title not allowed by ACL");
}

// Names without the plugin: prefix go to the command handler with no grants, because
// own_commands_checked is false. So anything_else also reaches command_handler, which releases it
// unanswered. A remote caller is refused all of them with the standard text.
TEST_F(CapabilityTableTest, OwnCommandsPassUncheckedOnlyFromTheLocalContext) {
    for (const char* name : {"get_version", "download_file", "anything_else"}) {
        auto decision = check(name);
        ASSERT_TRUE(std::holds_alternative<ToCommandHandler>(decision)) << name;
        EXPECT_FALSE(std::get<ToCommandHandler>(decision).grants.has_value());
        EXPECT_EQ(refusal(name, CallerContext::remote("http://127.0.0.1:1420/")),
                  std::string("Command ") + name + " not allowed by ACL");
    }
}

// The channel delivery command reaches the channel plugin with an empty grant list, although the
// resolution grants nothing for it.
TEST_F(CapabilityTableTest, TheChannelDeliveryCommandNeedsNoGrant) {
    auto decision = check(kChannelDeliveryCommand);
    ASSERT_TRUE(std::holds_alternative<ToPlugin>(decision));
    EXPECT_EQ(std::get<ToPlugin>(decision).plugin, kChannelPluginName);
    EXPECT_TRUE(std::get<ToPlugin>(decision).grants.empty());
}

// The exact lowercase prefix plugin: is required. The plugin name runs to the first bar and the
// command to the next bar or the end, so plugin:a|b|c drops c, and either part may be empty.
TEST(PluginCommandNames, SplitAtTheFirstBarAndEndAtTheNext) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"plugin:fs|read_file", "fs", "read_file"},
        {"plugin:fs", "fs", ""},
        {"plugin:a|b|c", "a", "b"},
        {"plugin:|x", "", "x"},
    };
    for (auto [name, plugin, command] : cases) {
        auto split = split_plugin_command(name);
        ASSERT_TRUE(split) << name;
        EXPECT_EQ(split->plugin, plugin);
        EXPECT_EQ(split->command, command);
    }
    EXPECT_FALSE(split_plugin_command("get_version"));
    EXPECT_FALSE(split_plugin_command("Plugin:fs|x"));
}

TEST(CapabilityTableResolution, DeniedGrantsWinAndRemoteGrantsMatchTheirPattern) {
    Resolution r;
    auto grant = [](ExecutionContext context) {
        ResolvedGrant g;
        g.context = std::move(context);
        g.window_patterns.push_back(*Glob::compile("main"));
        return g;
    };
    r.allowed_commands["plugin:x|y"].push_back(grant(ExecutionContext::local()));
    r.allowed_commands["plugin:x|y"].push_back(
        grant(ExecutionContext::remote(UrlPattern("https://partner.example/*"))));
    r.denied_commands["plugin:x|y"].push_back(grant(ExecutionContext::local()));
    CapabilityTable table(CatalogueMap{}, std::move(r));
    auto locked = table.lock();
    EXPECT_FALSE(locked.resolve("plugin:x|y", "main", "main", CallerContext::local()));
    auto remote = locked.resolve("plugin:x|y", "main", "main",
                                 CallerContext::remote("https://partner.example/page"));
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->size(), 1u);
    EXPECT_FALSE(locked.resolve("plugin:x|y", "main", "main",
                                CallerContext::remote("https://other.example/")));
}

}  // namespace
}  // namespace kt::shell
