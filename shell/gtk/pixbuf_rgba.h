#pragma once

// RGBA images to GdkPixbufs and back.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <expected>
#include <string>

#include "shell/context/rgba_image.h"
#include "shell/gtk/glib_ptr.h"

namespace kt::shell::gtk {

// A pixbuf over the image's pixels, which it keeps without a copy when the
// image shares them, else copies once.
std::expected<GObjectPtr<GdkPixbuf>, std::string> pixbuf_of_image(const RgbaImage& image);

// The pixbuf's pixels as RGBA: taken over as they are when the pixbuf is
// already packed RGBA, else converted (an opaque pixbuf gets alpha 255).
std::expected<RgbaImage, std::string> image_of_pixbuf(GdkPixbuf* pixbuf);

}  // namespace kt::shell::gtk
