/*
 * Puts text or an encoded picture on the desktop clipboard and exposes both to the page as
 * commands. A command handler checks its input, calls the shared Clipboard and turns the Result
 * into an Answer. Both commands are added with add_ui, which suits GTK's rule that its calls stay
 * on the main thread.
 */
#include "plugins/clipboard.h"

#include <gtk/gtk.h>

namespace vendrix::shell {

Result<> SystemClipboard::write_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return Failure{FailureCode::Failed, "No clipboard is available."};
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  return {};
}

Result<> SystemClipboard::write_image(const Bytes& encoded) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return Failure{FailureCode::Failed, "No clipboard is available."};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  // The write comes first and the close second; the close finishes decoding, so truncated data can
  // pass the write and still fail here.
  bool read = gdk_pixbuf_loader_write(loader, encoded.data(), encoded.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
  // The loader owns this picture, so the loader is released after the clipboard has been given the
  // image.
  GdkPixbuf* image = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (image == nullptr) {
    std::string cause = error != nullptr ? error->message : "it holds no picture";
    g_clear_error(&error);
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return Failure{FailureCode::Invalid, "The image could not be read: " + cause, cause};
  }
  gtk_clipboard_set_image(clipboard, image);
  g_object_unref(loader);
  return {};
}

void register_clipboard_commands(CommandTable& table, std::shared_ptr<Clipboard> clipboard) {
  table.add_ui("plugin:clipboard-manager|write_text", [clipboard](App&, const Request& request) {
    ArgReader args(request);
    auto text = args.string("text");
    if (args.failed()) return args.error();
    return answer_of(clipboard->write_text(*text));
  });
  table.add_ui("plugin:clipboard-manager|write_image", [clipboard](App&, const Request& request) {
    if (!request.raw_body || request.raw_body->empty()) return Answer::error("The image to copy is missing.");
    return answer_of(clipboard->write_image(*request.raw_body));
  });
}

}  // namespace vendrix::shell
