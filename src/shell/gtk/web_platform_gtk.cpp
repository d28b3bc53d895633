#include "shell/gtk/web_platform_gtk.h"

#include "shell/gtk/popup_gtk.h"

namespace quillora::shell::gtk {
namespace {

// The services every page gets, the main window's and the pop-ups' alike.
void attach_page_services(WebKitWebView*) {}

}  // namespace

void attach_web_platform(WebKitWebView* view, const std::optional<std::string>&) {
  attach_page_services(view);
  allow_popups(view, attach_page_services);
}

bool message_may_come_from_popup(WebKitWebView* view) { return has_open_popups(view); }

}  // namespace quillora::shell::gtk
