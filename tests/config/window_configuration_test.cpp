/*
 * Tests read_window_configuration, which turns JSON text into a WindowConfiguration or an error
 * string, and config::main_window_configuration. read_ok and read_error wrap the reader and record
 * a gtest failure on the wrong outcome. They still return a default record or an empty string so
 * the test can go on. The tests pin the defaults, and check that camelCase keys and their alias
 * spellings fill the same field. Naming one field twice in any spelling must be a duplicate error
 * under the camelCase name. The tests also pin the error wording for unknown keys, bad values and
 * broken JSON.
 */
#include "shell/config/window_configuration.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "src/config/main_window.h"

namespace kt::shell {
namespace {

WindowConfiguration read_ok(std::string_view json) {
    auto config = read_window_configuration(json);
    // The streamed message is built only when the check fails, so error() is read only when there
    // is an error.
    EXPECT_TRUE(config.has_value()) << json << ": " << config.error();
    return config.value_or(WindowConfiguration{});
}

std::string read_error(std::string_view json) {
    auto config = read_window_configuration(json);
    EXPECT_FALSE(config.has_value()) << json;
    // Returns an empty string on unexpected success, since error() may only be read on a failure.
    return config ? std::string() : config.error();
}

TEST(MainWindowConfiguration, SetsItsFiveFieldsAndKeepsEveryDefault) {
    // Only the five fields are set before comparing whole records, so any other field that leaves
    // its default makes the test fail.
    WindowConfiguration expected;  // all defaults
    expected.title = "Kestrin-Tessaline";
    expected.width = 1366;
    expected.height = 768;
    expected.center = true;
    expected.drag_drop_enabled = false;
    WindowConfiguration main = config::main_window_configuration();
    EXPECT_EQ(main, expected);

    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.url, PageAddress(AppPath{"index.html"}));
    // What the window is like when it opens.
    EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
    EXPECT_TRUE(main.decorations && main.visible && main.focus && main.shadow);
    EXPECT_FALSE(main.fullscreen || main.maximized || main.transparent || main.always_on_top ||
                 main.skip_taskbar);
    // Each size limit is left unset.
    EXPECT_FALSE(main.min_width || main.min_height || main.max_width || main.max_height);
}

TEST(WindowConfigurationJson, EmptyObjectGivesTheDefaults) {
    WindowConfiguration config = read_ok("{}");
    // "{}" must equal a default-constructed record, which the checks below then pin field by
    // field.
    EXPECT_EQ(config, WindowConfiguration{});
    EXPECT_EQ(config.label, "main");
    EXPECT_EQ(config.url, PageAddress(AppPath{"index.html"}));
    EXPECT_EQ(config.width, 800);
    EXPECT_EQ(config.height, 600);
    EXPECT_EQ(config.title, kDefaultWindowTitle);
}

TEST(WindowConfigurationJson, AliasesNameTheSameFieldAsTheirKey) {
    struct Case {
        const char* canonical;
        const char* alias;
        const char* value;
    };
    const Case cases[] = {
        {"dragDropEnabled", "drag-drop-enabled", "false"},
        {"userAgent", "user-agent", "\"agent/1\""},
        {"minWidth", "min-width", "320"},
        {"preventOverflow", "prevent-overflow", "{\"width\": 4, \"height\": 8}"},
        {"alwaysOnTop", "always-on-top", "true"},
        {"titleBarStyle", "title-bar-style", "\"overlay\""},
        {"trafficLightPosition", "traffic-light-position", "{\"x\": 1, \"y\": 2}"},
        {"windowEffects", "window-effects", "{\"effects\": [\"blur\"], \"radius\": 3}"},
        {"proxyUrl", "proxy-url", "\"http://127.0.0.1:3128/\""},
        {"backgroundColor", "background-color", "\"#102030\""},
        {"backgroundThrottling", "background-throttling", "\"suspend\""},
        {"allowLinkPreview", "allow-link-preview", "false"},
        {"disableInputAccessoryView", "disable-input-accessory-view", "true"},
        {"disableInputAccessoryView", "disable_input_accessory_view", "true"},
    };
    for (const Case& c : cases) {
        WindowConfiguration by_key =
            read_ok(std::string("{\"") + c.canonical + "\": " + c.value + "}");
        WindowConfiguration by_alias =
            read_ok(std::string("{\"") + c.alias + "\": " + c.value + "}");
        EXPECT_EQ(by_key, by_alias) << c.alias;
        // Without this, two records that both ignored the key would compare equal and the test
        // would pass.
        EXPECT_NE(by_key, WindowConfiguration{}) << c.canonical << " was not read";
    }
}

// Every alias the reader accepts, each with a value that differs from the
// field's default and the record that value makes.
TEST(WindowConfigurationJson, EachAliasSetsItsKeysFieldAndCountsAsThatKey) {
    using W = WindowConfiguration;
    struct Case {
        const char* alias;
        const char* canonical;
        const char* value;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*expect)(W&);
    };
    // clang-format off
    const Case cases[] = {
        {"user-agent", "userAgent", R"("agent/1")", [](W& w) { w.user_agent = "agent/1"; }},
        {"drag-drop-enabled", "dragDropEnabled", "false", [](W& w) { w.drag_drop_enabled = false; }},
        {"min-width", "minWidth", "320", [](W& w) { w.min_width = 320; }},
        {"min-height", "minHeight", "240", [](W& w) { w.min_height = 240; }},
        {"max-width", "maxWidth", "1920", [](W& w) { w.max_width = 1920; }},
        {"max-height", "maxHeight", "1080", [](W& w) { w.max_height = 1080; }},
        {"prevent-overflow", "preventOverflow", R"({"width": 4, "height": 8})",
         [](W& w) { w.prevent_overflow = PreventOverflow(LogicalSize{4, 8}); }},
        {"always-on-bottom", "alwaysOnBottom", "true", [](W& w) { w.always_on_bottom = true; }},
        {"always-on-top", "alwaysOnTop", "true", [](W& w) { w.always_on_top = true; }},
        {"visible-on-all-workspaces", "visibleOnAllWorkspaces", "true",
         [](W& w) { w.visible_on_all_workspaces = true; }},
        {"content-protected", "contentProtected", "true", [](W& w) { w.content_protected = true; }},
        {"skip-taskbar", "skipTaskbar", "true", [](W& w) { w.skip_taskbar = true; }},
        {"title-bar-style", "titleBarStyle", R"("overlay")",
         [](W& w) { w.title_bar_style = TitleBarStyle::overlay; }},
        {"traffic-light-position", "trafficLightPosition", R"({"x": 1, "y": 2})",
         [](W& w) { w.traffic_light_position = LogicalPosition{1, 2}; }},
        {"hidden-title", "hiddenTitle", "true", [](W& w) { w.hidden_title = true; }},
        {"accept-first-mouse", "acceptFirstMouse", "true", [](W& w) { w.accept_first_mouse = true; }},
        {"tabbing-identifier", "tabbingIdentifier", R"("tabs")",
         [](W& w) { w.tabbing_identifier = "tabs"; }},
        {"additional-browser-args", "additionalBrowserArgs", R"("--no-sandbox")",
         [](W& w) { w.additional_browser_args = "--no-sandbox"; }},
        {"window-effects", "windowEffects", R"({"effects": ["blur"], "radius": 3})",
         [](W& w) {
             // The designated initializers follow the member order. State and colour are spelled
             // out as empty so the expected record shows only effects and radius.
             w.window_effects = WindowEffects{.effects = {"blur"}, .state = std::nullopt,
                                              .radius = 3, .color = std::nullopt};
         }},
        {"proxy-url", "proxyUrl", R"("http://127.0.0.1:3128/")",
         [](W& w) { w.proxy_url = Url::parse("http://127.0.0.1:3128/").value(); }},
        {"zoom-hotkeys-enabled", "zoomHotkeysEnabled", "true",
         [](W& w) { w.zoom_hotkeys_enabled = true; }},
        {"browser-extensions-enabled", "browserExtensionsEnabled", "true",
         [](W& w) { w.browser_extensions_enabled = true; }},
        {"use-https-scheme", "useHttpsScheme", "true", [](W& w) { w.use_https_scheme = true; }},
        {"background-color", "backgroundColor", R"("#102030")",
         [](W& w) { w.background_color = Color{0x10, 0x20, 0x30, 0xff}; }},
        {"background-throttling", "backgroundThrottling", R"("suspend")",
         [](W& w) { w.background_throttling = BackgroundThrottling::suspend; }},
        {"javascript-disabled", "javascriptDisabled", "true",
         [](W& w) { w.javascript_disabled = true; }},
        {"allow-link-preview", "allowLinkPreview", "false",
         [](W& w) { w.allow_link_preview = false; }},
        {"disable-input-accessory-view", "disableInputAccessoryView", "true",
         [](W& w) { w.disable_input_accessory_view = true; }},
        {"disable_input_accessory_view", "disableInputAccessoryView", "true",
         [](W& w) { w.disable_input_accessory_view = true; }},
    };
    // clang-format on
    static_assert(std::size(cases) == 29);

    // Builds one "key": value member of the object text.
    auto member = [](const char* key, const char* value) {
        return std::string("\"") + key + "\": " + value;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        W expected;
        c.expect(expected);
        // Guards against a case whose value is already the default, which would prove nothing.
        ASSERT_NE(expected, W{}) << "the case's value is the field's default";
        EXPECT_EQ(read_ok("{" + member(c.canonical, c.value) + "}"), expected);
        EXPECT_EQ(read_ok("{" + member(c.alias, c.value) + "}"), expected);
        // Whichever spelling comes second, the error names the camelCase key, so both orders are
        // checked.
        const std::string duplicate = std::string("duplicate field `") + c.canonical + "`";
        EXPECT_EQ(
            read_error("{" + member(c.alias, c.value) + ", " + member(c.canonical, c.value) + "}"),
            duplicate);
        EXPECT_EQ(
            read_error("{" + member(c.canonical, c.value) + ", " + member(c.alias, c.value) + "}"),
            duplicate);
    }
    // A key without an alias has no kebab-case spelling either.
    EXPECT_EQ(read_error(R"({"window-classname": "x"})"), "unknown field `window-classname`");
}

TEST(WindowConfigurationJson, AFieldNamedTwiceIsRejected) {
    // An alias and its key together count as the same field named twice.
    EXPECT_EQ(read_error(R"({"dragDropEnabled": false, "drag-drop-enabled": false})"),
              "duplicate field `dragDropEnabled`");
    // The same spelling twice is also a duplicate.
    EXPECT_EQ(read_error(R"({"width": 1, "width": 2})"), "duplicate field `width`");
    // Two different aliases of one field count as duplicates too.
    EXPECT_EQ(read_error(R"({"disable-input-accessory-view": true,
                             "disable_input_accessory_view": true})"),
              "duplicate field `disableInputAccessoryView`");
}

TEST(WindowConfigurationJson, BadValuesAreRejectedNamingTheKey) {
    const char* cases[][2] = {
        {R"({"width": "wide"})", "`width`"},
        {R"({"drag-drop-enabled": 1})", "`dragDropEnabled`"},
        {R"({"theme": "purple"})", "`theme`"},
        {R"({"backgroundColor": "#12"})", "`backgroundColor`"},
        {R"({"proxyUrl": "not a url"})", "`proxyUrl`"},
        {R"({"url": "https://kestrin.example\u0000.evil.example/"})", "`url`"},
        {R"({"windowEffects": {"effects": [1]}})", "`windowEffects.effects`"},
    };
    // Only the backticked key has to appear in the message. A nested value is named by its dotted
    // path, as in `windowEffects.effects`.
    for (const auto& [json, key] : cases) {
        EXPECT_NE(read_error(json).find(key), std::string::npos) << json;
    }
    // An unknown key gets this exact message, with the key in backticks.
    EXPECT_EQ(read_error(R"({"colour": "red"})"), "unknown field `colour`");
    // A top-level array is rejected with an error mentioning "object".
    EXPECT_NE(read_error("[]").find("object"), std::string::npos);
    // Text that does not parse gets exactly "invalid JSON", with no key.
    EXPECT_EQ(read_error("{"), "invalid JSON");
}

TEST(WindowConfigurationJson, ReadsPageAddressesOptionalsAndColours) {
    // A JSON null gives an empty optional, "preventOverflow" also accepts a plain boolean, and a
    // three-number colour array gets alpha 255.
    WindowConfiguration config = read_ok(R"({
        "url": "https://example.org/app/", "x": 10, "devtools": null,
        "preventOverflow": true, "backgroundColor": [1, 2, 3]})");
    ASSERT_TRUE(std::holds_alternative<Url>(config.url));
    EXPECT_EQ(std::get<Url>(config.url).str(), "https://example.org/app/");
    EXPECT_EQ(config.x, 10);
    EXPECT_FALSE(config.devtools.has_value());
    EXPECT_EQ(config.prevent_overflow, PreventOverflow(true));
    EXPECT_EQ(config.background_color, (Color{1, 2, 3, 255}));
    // A string that is not a URL is kept as an app path.
    EXPECT_EQ(read_ok(R"({"url": "pages/tool.html"})").url,
              PageAddress(AppPath{"pages/tool.html"}));
    // The object form of a colour takes its alpha from "alpha" instead of defaulting to 255.
    EXPECT_EQ(read_ok(R"({"backgroundColor": {"red": 9, "green": 8, "blue": 7, "alpha": 6}})")
                  .background_color,
              (Color{9, 8, 7, 6}));
}

}  // namespace
}  // namespace kt::shell
