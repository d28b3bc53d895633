/*
 * Keeps the serialized origin of the last committed document as a string attached to the web view
 * object itself. track_document_origin seeds it and connects the load handler, the handler
 * replaces it at each commit, and document_origin hands out a copy.
 */
#include "shell/gtk/document_origin_gtk.h"

namespace quillora::shell::gtk {
namespace {

constexpr const char* kOriginKey = "quillora-document-origin";

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // At commit the view's address is the new document's own.
  const std::string origin = origin_of_address(webkit_web_view_get_uri(view));
  // Setting the key again frees the earlier string through its g_free, so a pointer to the stored
  // text is good only until the next commit.
  g_object_set_data_full(G_OBJECT(view), kOriginKey, g_strdup(origin.c_str()), g_free);
}

}  // namespace

void track_document_origin(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kOriginKey, g_strdup(""), g_free);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

std::string document_origin(WebKitWebView* view) {
  const auto* origin = static_cast<const gchar*>(g_object_get_data(G_OBJECT(view), kOriginKey));
  return origin != nullptr ? origin : "";
}

std::string origin_of_address(const char* address) {
  if (address == nullptr) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(address);
  if (origin == nullptr) return {};
  // Addresses without a host (about:blank, data:) have no origin of their own to name.
  const gchar* host = webkit_security_origin_get_host(origin);
  // A null text stands for "no origin" and becomes an empty string; g_free accepts null.
  gchar* text =
      host != nullptr && *host != '\0' ? webkit_security_origin_to_string(origin) : nullptr;
  std::string serialized = text != nullptr ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return serialized;
}

}  // namespace quillora::shell::gtk
