// Menus through the page: the program's own application on a loopback page
// that builds a menu bar, listens for its activations and reads it back,
// while the test chooses items in the real GTK widgets, presses an
// accelerator and closes a context menu with a key.

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None ...) clash with its names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>

#include "shell/gtk/gtk_web_view_window.h"
#include "tests/gtk/support/app_probe.h"
#include "tests/gtk/support/backend_session.h"
#include "tests/gtk/support/program_page.h"

namespace kt::test {
namespace {

// The page builds a bar holding a File submenu with Save (with an accelerator), the check item
// Bold and Gone, and makes it the window's menu. Through test_step it then asks the test to choose
// Save, choose Bold and press the accelerator, and waits for three activations. Next it renames
// Save, removes Gone and reads the shown labels, then pops up File at 40,40 for the test to close
// with Escape.
constexpr const char* kMenuPage = R"(<!doctype html><meta charset=utf-8><script>
const ipc = window.__KESTRIN_IPC__;
const events = window.__KESTRIN_EVENTS__;
const menu = (command, args) => ipc.invoke('plugin:menu|' + command, args);
const pause = ms => new Promise(done => setTimeout(done, ms));
async function until(test) {
  for (let i = 0; i < 3000 && !test(); i++) await pause(10);
  return test();
}

(async () => {
  const heard = [];
  await events.listen('kestrin:menu', e => heard.push(e.payload));
  const bar = await menu('new', {kind: 'menu', options: {id: 'bar', items: [
    {kind: 'submenu', id: 'file', text: 'File', items: [
      {kind: 'item', id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+Shift+S'},
      {kind: 'check', id: 'bold', text: 'Bold'},
      {kind: 'item', id: 'gone', text: 'Gone'},
    ]}]}});
  await menu('set_as_window_menu', {rid: bar.rid});
  const file = (await menu('items', {rid: bar.rid}))[0];
  const bold = await menu('get', {rid: bar.rid, id: 'bold'});
  const save = await menu('get', {rid: bar.rid, id: 'save'});
  const report = {};

  await ipc.invoke('test_step', 'choose Save');
  await ipc.invoke('test_step', 'choose Bold');
  await ipc.invoke('test_step', 'press the accelerator');
  await until(() => heard.length >= 3);
  report.heard = heard.slice();
  report.boldChecked = await menu('is_checked', {rid: bold.rid});

  await menu('set_text', {rid: save.rid, text: 'Save All'});
  report.removed = (await menu('remove_at', {rid: file.rid, position: 2})).id;
  report.items = (await menu('items', {rid: file.rid})).map(item => item.id);
  report.text = await menu('text', {rid: save.rid});
  report.shown = await ipc.invoke('test_step', 'labels');

  await menu('popup', {rid: file.rid, at: {x: 40, y: 40}});
  report.popup = await ipc.invoke('test_step', 'close the popup');
  await ipc.invoke('test_report', report);
})().catch(e => ipc.invoke('test_report', {crashed: String(e && e.stack || e)}));
</script>)";

using shell::gtk::GtkWebViewWindow;

// Returns the first of the app's windows that is a GtkWebViewWindow and still has a toplevel, or
// nullptr when there is none.
std::shared_ptr<GtkWebViewWindow> main_window(shell::AppHandle& app) {
    for (const auto& window : app.windows()) {
        if (auto gtk = std::dynamic_pointer_cast<GtkWebViewWindow>(window)) {
            if (gtk->toplevel() != nullptr) return gtk;
        }
    }
    return nullptr;
}

// The item labelled `text` in `shell` or its submenus.
GtkWidget* find_item(GtkWidget* shell, std::string_view text) {
    // gtk_container_get_children returns a new list whose elements are not owned by the caller, so
    // only the list itself is freed below.
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    // Searches depth first, checking each item's own label before its submenu, and stops at the
    // first match. With duplicate labels, the earliest one in that order wins.
    for (GList* at = children; at != nullptr && found == nullptr; at = at->next) {
        // GTK_MENU_ITEM assumes every child of a menu shell is a menu item.
        auto* item = GTK_MENU_ITEM(at->data);
        const char* label = gtk_menu_item_get_label(item);
        if (label != nullptr && text == label) found = GTK_WIDGET(item);
        if (found == nullptr && gtk_menu_item_get_submenu(item) != nullptr) {
            found = find_item(gtk_menu_item_get_submenu(item), text);
        }
    }
    g_list_free(children);
    return found;
}

// The labels of `shell`, submenus as nested lists.
Json labels(GtkWidget* shell) {
    // An item without a label becomes "". An item with a submenu becomes a pair, so File holding
    // Save and Bold gives ["File", ["Save", "Bold"]].
    Json out = Json::array();
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* at = children; at != nullptr; at = at->next) {
        auto* item = GTK_MENU_ITEM(at->data);
        const char* label = gtk_menu_item_get_label(item);
        std::string text = label != nullptr ? label : "";
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(item)) {
            out.push_back(Json{text, labels(submenu)});
        } else {
            out.push_back(text);
        }
    }
    g_list_free(children);
    return out;
}

// The context menu hanging on the window's web view, if one is shown.
GtkWidget* shown_popup(GtkWebViewWindow& window) {
    // The list belongs to GTK and is not freed here. If several attached menus are mapped, the
    // last one in the list is returned.
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(window.web_view()));
    GtkWidget* shown = nullptr;
    for (GList* at = menus; at != nullptr; at = at->next) {
        if (gtk_widget_get_mapped(GTK_WIDGET(at->data))) shown = GTK_WIDGET(at->data);
    }
    return shown;
}

// The page drives a real GTK menu bar through the test's steps, and the test checks the
// activations, the edits and the popup's closing.
TEST(MenuPageTest, TheBarsItemsAndAcceleratorReachThePageAndAPopupClosesOnAKey) {
    if (!program_page_available()) GTEST_SKIP() << "neither Xvfb nor an X display";
    // Filled in by the builder hook before the page runs, and used by on_main.
    AppProbe* probe = nullptr;
    ProgramPage program;
    // Runs body on the main thread against the window with a menu bar. If there is none, the
    // returned string becomes the step's answer and will show up in the report mismatch.
    auto on_main = [&](auto body) {
        return probe->on_main_thread<Json>([&](shell::AppHandle& app) -> Json {
            std::shared_ptr<GtkWebViewWindow> window = main_window(app);
            if (!window || window->menu_bar() == nullptr) return "no window with a menu bar";
            return body(*window);
        });
    };
    ProgramPageRun run = program.run(
        kMenuPage,
        [&](const Json& step) -> Json {
            // Each step is the string the page passed to test_step.
            const std::string what = step.get<std::string>();
            if (what == "choose Save" || what == "choose Bold") {
                // Drops the 7 characters of "choose ", leaving "Save" or "Bold".
                const std::string text = what.substr(7);
                return on_main([&](GtkWebViewWindow& window) -> Json {
                    GtkWidget* item = find_item(window.menu_bar()->widget(), text);
                    if (item == nullptr) return "no item " + text;
                    // Emits activate as a click would; on a GtkCheckMenuItem this also toggles it,
                    // which is why Bold arrives checked.
                    gtk_menu_item_activate(GTK_MENU_ITEM(item));
                    return true;
                });
            }
            if (what == "press the accelerator") {
                // The X window id of the toplevel, which xdotool needs. A string answer means no
                // window was found, and it is returned to the page as is.
                Json window_id = on_main([](GtkWebViewWindow& window) -> Json {
                    return gdk_x11_window_get_xid(
                        gtk_widget_get_window(GTK_WIDGET(window.toplevel())));
                });
                if (!window_id.is_number()) return window_id;
                const std::string id = std::to_string(window_id.get<unsigned long>());
                // The pointer over the window gives it the keyboard on a
                // display without a window manager.
                run_command("xdotool windowactivate --sync " + id +
                            " 2>/dev/null; xdotool "
                            "mousemove --window " +
                            id +
                            " 200 200 key --clearmodifiers "
                            "ctrl+shift+s");
                return true;
            }
            if (what == "labels") {
                return on_main([](GtkWebViewWindow& window) -> Json {
                    return labels(window.menu_bar()->widget());
                });
            }
            if (what == "close the popup") {
                // The popup's labels are read before Escape is sent. A null Json means no popup
                // was mapped.
                Json shown = on_main([](GtkWebViewWindow& window) -> Json {
                    GtkWidget* popup = shown_popup(window);
                    return popup != nullptr ? labels(popup) : Json();
                });
                run_command("xdotool key Escape");
                bool closed = false;
                // Polls up to 200 times at 50 ms intervals, about 10 seconds, for the popup to
                // unmap.
                for (int i = 0; i < 200 && !closed; ++i) {
                    closed = on_main([](GtkWebViewWindow& window) -> Json {
                                 return shown_popup(window) == nullptr;
                             }) == true;
                    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return Json{{"shown", shown}, {"closed", closed}};
            }
            // The page asks only for the steps above; anything else gets this string back.
            return "unknown step";
        },
        std::chrono::seconds(90),
        [&](shell::AppBuilder& builder) {
            auto plugin = std::make_unique<AppProbe>();
            probe = plugin.get();
            builder.plugin(std::move(plugin));
        });
    ASSERT_TRUE(run.reported) << "exit code " << run.exit_code;
    const Json& report = run.report;
    ASSERT_FALSE(report.contains("crashed")) << report["crashed"];

    // Three activations in order: Save from the menu, Bold with checked true, then Save again
    // through the accelerator.
    EXPECT_EQ(report["heard"],
              (Json{{{"id", "save"}}, {{"id", "bold"}, {"checked", true}}, {{"id", "save"}}}))
        << report.dump();
    EXPECT_EQ(report["boldChecked"], true);
    // remove_at position 2 of File's items, counting from 0, removes Gone.
    EXPECT_EQ(report["removed"], "gone");
    EXPECT_EQ(report["items"], (Json{"save", "bold"}));
    EXPECT_EQ(report["text"], "Save All");
    // The widgets themselves show the new text and no longer hold Gone.
    EXPECT_EQ(report["shown"], Json::parse(R"([["File", ["Save All", "Bold"]]])"));
    // The popup shows File's items, not the whole bar.
    EXPECT_EQ(report["popup"]["shown"], (Json{"Save All", "Bold"}));
    EXPECT_EQ(report["popup"]["closed"], true);
}

}  // namespace
}  // namespace kt::test
