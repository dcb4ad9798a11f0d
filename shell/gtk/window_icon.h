#pragma once

// A window icon made from an RGBA image.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <expected>
#include <string>

#include "shell/context/rgba_image.h"
#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

// The pixbuf holds a copy of the pixels: GTK may keep an icon for as long
// as it likes, longer than the image's own bytes are promised to live.
std::expected<GObjectPtr<GdkPixbuf>, std::string> pixbuf_from_rgba(const RgbaImage& image);

}  // namespace kt::shell::gtk
