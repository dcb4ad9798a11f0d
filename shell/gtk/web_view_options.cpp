/*
 * Builds a web view from a window configuration: ephemeral when incognito, with the settings the
 * configuration asks for, and with a background colour when it names one or asks for transparency.
 */
#include "shell/gtk/web_view_options.h"

namespace kt::shell::gtk {

GObjectPtr<WebKitWebView> create_web_view(const WindowConfiguration& config, bool developer_tools) {
    // g_object_new returns a floating reference; sinking it and then adopting it leaves the
    // returned pointer as the only owner.
    auto* view = static_cast<WebKitWebView*>(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-ephemeral", gboolean{config.incognito}, nullptr)));
    GObjectPtr<WebKitWebView> owned = adopt_object(view);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
    if (config.javascript_disabled) webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, developer_tools);

    if (config.background_color || config.transparent) {
        // Transparency with no colour gives all-zero RGBA. A given colour wins over transparency,
        // with each channel scaled from 0..255, so 128 becomes about 0.502.
        GdkRGBA colour{0, 0, 0, 0};
        if (config.background_color) {
            colour = GdkRGBA{
                config.background_color->red / 255.0, config.background_color->green / 255.0,
                config.background_color->blue / 255.0, config.background_color->alpha / 255.0};
        }
        webkit_web_view_set_background_color(view, &colour);
    }
    return owned;
}

}  // namespace kt::shell::gtk
