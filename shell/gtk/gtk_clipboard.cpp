/*
 * Reads and writes the desktop's CLIPBOARD selection through GTK. Each read runs as a chain of
 * callbacks. A targets request checks that something useful is offered, then text or the most
 * preferred image format is requested. Image bytes are copied and decoded on a GLib pool thread
 * before `done` runs back on the main thread. The TextRead or ImageRead travels as a raw pointer,
 * and each callback adopts it into a unique_ptr and releases it only when passing it on. Writes
 * take the clipboard at once and mark all targets storable, so hand_to_clipboard_manager can hand
 * them to a clipboard manager before exit.
 */
#include "shell/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "shell/context/image_size.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/pixbuf_rgba.h"

namespace kt::shell::gtk {
namespace {

GtkClipboard* desktop_clipboard() {
    return gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
}

// Targets that every selection owner answers and that carry no content.
bool is_meta_target(GdkAtom target) {
    GCharPtr name(gdk_atom_name(target));
    const std::string_view text = name ? name.get() : "";
    return text == "TARGETS" || text == "TIMESTAMP" || text == "MULTIPLE" ||
           text == "SAVE_TARGETS" || text == "DELETE" || text == "INSERT_PROPERTY" ||
           text == "INSERT_SELECTION";
}

// Zero targets count as nothing held.
bool holds_nothing(GdkAtom* targets, gint count) {
    for (gint i = 0; i < count; ++i) {
        if (!is_meta_target(targets[i])) return false;
    }
    return true;
}

// Image targets that the codec reads, in order of preference.
constexpr std::array<const char*, 10> kImageTargets{
    "image/png",
    "image/bmp",
    "image/x-bmp",
    "image/x-MS-bmp",
    "image/jpeg",
    "image/gif",
    "image/tiff",
    "image/x-icon",
    "image/vnd.microsoft.icon",
    "image/x-portable-pixmap",
};

GdkAtom preferred_image_target(GdkAtom* targets, gint count) {
    // The outer loop runs over kImageTargets, so the offer's own order does not matter: a
    // clipboard offering JPEG and PNG yields PNG.
    for (const char* wanted : kImageTargets) {
        const GdkAtom atom = gdk_atom_intern_static_string(wanted);
        for (gint i = 0; i < count; ++i) {
            if (targets[i] == atom) return atom;
        }
    }
    return GDK_NONE;
}

template <class T>
using Done = Clipboard::Done<T>;

// A read in progress; GTK calls each callback exactly once.
struct TextRead {
    Done<std::string> done;
};

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<TextRead> read(static_cast<TextRead*>(data));
    if (text == nullptr) {
        return read->done(std::unexpected(std::string("the clipboard's text could not be read")));
    }
    read->done(std::string(text));
}

void on_text_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
    std::unique_ptr<TextRead> read(static_cast<TextRead*>(data));
    // A null target list (the request failed) and a list of meta targets only both read as an
    // empty clipboard.
    if (targets == nullptr || holds_nothing(targets, count)) {
        return read->done(std::unexpected(std::string("the clipboard is empty")));
    }
    if (!gtk_targets_include_text(targets, count)) {
        return read->done(std::unexpected(std::string("the clipboard holds no text")));
    }
    // Ownership of the TextRead passes to on_text with the pointer.
    gtk_clipboard_request_text(clipboard, &on_text, read.release());
}

struct ImageRead {
    Done<RgbaImage> done;
    std::unique_ptr<ImageDecoder> decoder;
    std::vector<std::uint8_t> encoded;
    // Starts as an error because RgbaImage has no default constructor; decode_image overwrites it
    // in both branches.
    std::expected<RgbaImage, std::string> result = std::unexpected(std::string());
};

// On a thread of GLib's pool: decoding a large image takes a while.
void decode_image(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* read = static_cast<ImageRead*>(data);
    if (auto written = read->decoder->write(read->encoded); !written) {
        read->result = std::unexpected(written.error());
    } else {
        read->result = read->decoder->finish();
    }
    // Frees the encoded copy on the worker as soon as decoding is done, not when the read ends on
    // the main thread.
    read->encoded = {};
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread.
void on_image_decoded(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
    // Only finishes the task; the outcome is in read->result.
    g_task_propagate_boolean(G_TASK(result), nullptr);
    read->done(std::move(read->result));
}

void on_image_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
    const gint length = gtk_selection_data_get_length(selection);
    // A negative length means the owner did not deliver the data.
    if (length < 0) {
        return read->done(std::unexpected(std::string("the clipboard's image could not be read")));
    }
    if (static_cast<std::uint64_t>(length) > kMaxEncodedImageBytes) {
        return read->done(std::unexpected("the clipboard's image of " + std::to_string(length) +
                                          " bytes is larger than the " +
                                          std::to_string(kMaxEncodedImageBytes) + " allowed"));
    }
    const guchar* bytes = gtk_selection_data_get_data(selection);
    // Copied because the selection data belongs to GTK for the duration of this callback only.
    read->encoded.assign(bytes, bytes + length);
    GTask* task = g_task_new(nullptr, nullptr, &on_image_decoded, read.get());
    // The task data has no destroy function: on_image_decoded adopts the same pointer and deletes
    // it.
    g_task_set_task_data(task, read.release(), nullptr);
    g_task_run_in_thread(task, &decode_image);
    // Drops this function's reference; the task keeps itself alive while it runs.
    g_object_unref(task);
}

void on_image_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
    std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
    if (targets == nullptr || holds_nothing(targets, count)) {
        return read->done(std::unexpected(std::string("the clipboard is empty")));
    }
    const GdkAtom target = preferred_image_target(targets, count);
    if (target == GDK_NONE) {
        return read->done(std::unexpected(std::string("the clipboard holds no image")));
    }
    gtk_clipboard_request_contents(clipboard, target, &on_image_contents, read.release());
}

// What write_html offers, until the clipboard is taken from it.
struct HtmlContent {
    std::string html;
    std::string plain_text;
};

// The info value that give_html receives back tells which kind of target was asked for.
enum TargetInfo : guint { kHtml = 1, kText = 2 };

void give_html(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto* content = static_cast<const HtmlContent*>(data);
    // HTML goes out as 8-bit bytes under the requested target; every other target is a text
    // target, which set_text converts as needed.
    if (info == kHtml) {
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               reinterpret_cast<const guchar*>(content->html.data()),
                               static_cast<gint>(content->html.size()));
    } else {
        gtk_selection_data_set_text(selection, content->plain_text.data(),
                                    static_cast<gint>(content->plain_text.size()));
    }
}

// GTK calls this when another owner takes the clipboard or it is cleared, ending the HtmlContent
// that write_html allocated.
void release_html(GtkClipboard*, gpointer data) {
    delete static_cast<HtmlContent*>(data);
}

void give_nothing(GtkClipboard*, GtkSelectionData*, guint, gpointer) {}

void release_target_list(GtkTargetList* list) {
    gtk_target_list_unref(list);
}

// Lengths go to GTK as gint, so longer text would not fit.
constexpr std::uint64_t kMaxClipboardText = 0x7fffffff;

std::expected<void, std::string> check_text_length(std::size_t length) {
    if (length > kMaxClipboardText) {
        return std::unexpected(std::string("the text is too long for the clipboard"));
    }
    return {};
}

}  // namespace

void GtkDesktopClipboard::read_text(Done<std::string> done) {
    gtk_clipboard_request_targets(desktop_clipboard(), &on_text_targets,
                                  new TextRead{std::move(done)});
}

void GtkDesktopClipboard::read_image(Done<RgbaImage> done) {
    // Each read gets a decoder of its own from the codec.
    gtk_clipboard_request_targets(desktop_clipboard(), &on_image_targets,
                                  new ImageRead{std::move(done), codec_.decoder(), {}});
}

std::expected<void, std::string> GtkDesktopClipboard::write_text(std::string text) {
    if (auto length = check_text_length(text.size()); !length) return length;
    GtkClipboard* clipboard = desktop_clipboard();
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // A null target list marks every target as storable by a clipboard manager.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

std::expected<void, std::string> GtkDesktopClipboard::write_html(std::string html,
                                                                 std::string plain_text) {
    // Checking the longer of the two texts covers both.
    if (auto length = check_text_length(std::max(html.size(), plain_text.size())); !length) {
        return length;
    }
    std::unique_ptr<GtkTargetList, ReleaseWith<release_target_list>> list(
        gtk_target_list_new(nullptr, 0));
    gtk_target_list_add(list.get(), gdk_atom_intern_static_string("text/html"), 0, kHtml);
    gtk_target_list_add_text_targets(list.get(), kText);
    gint count = 0;
    // set_with_data takes a table, not a list; the clipboard keeps its own copy, so the table is
    // freed right after the call.
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);
    auto* content = new HtmlContent{std::move(html), std::move(plain_text)};
    GtkClipboard* clipboard = desktop_clipboard();
    const bool taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                                   &give_html, &release_html, content);
    gtk_target_table_free(targets, count);
    if (!taken) {
        delete content;  // GTK forgets the callbacks of a clipboard it could not take
        return std::unexpected(std::string("cannot take the clipboard"));
    }
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

std::expected<void, std::string> GtkDesktopClipboard::write_image(const RgbaImage& image) {
    // Fails before the clipboard is touched when the image cannot be made into a pixbuf.
    auto pixbuf = pixbuf_of_image(image);
    if (!pixbuf) return std::unexpected(pixbuf.error());
    GtkClipboard* clipboard = desktop_clipboard();
    gtk_clipboard_set_image(clipboard, pixbuf->get());
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

std::expected<void, std::string> GtkDesktopClipboard::clear() {
    // Only the owner can give the clipboard up: take it with nothing on
    // it, then let it go, which leaves the clipboard without an owner.
    GtkClipboard* clipboard = desktop_clipboard();
    static const GtkTargetEntry kNoTarget{};
    if (!gtk_clipboard_set_with_data(clipboard, &kNoTarget, 0, &give_nothing, nullptr, nullptr)) {
        return std::unexpected(std::string("cannot take the clipboard"));
    }
    gtk_clipboard_clear(clipboard);
    return {};
}

void GtkDesktopClipboard::hand_to_clipboard_manager() {
    // Storing needs a display; without one there is nothing to do.
    if (gdk_display_get_default() == nullptr) return;
    // Asks a clipboard manager to copy the targets marked storable, so they stay available after
    // the program ends.
    gtk_clipboard_store(desktop_clipboard());
}

}  // namespace kt::shell::gtk
