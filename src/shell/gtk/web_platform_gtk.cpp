#include "shell/gtk/web_platform_gtk.h"

#include <memory>

#include "shell/gtk/document_origin_gtk.h"
#include "shell/gtk/downloads_gtk.h"
#include "shell/gtk/notifications_gtk.h"
#include "shell/gtk/permission_prompt_gtk.h"
#include "shell/gtk/popup_gtk.h"
#include "shell/permission_store.h"

namespace quillora::shell::gtk {
namespace {

// The file in the profile folder that holds the user's decisions about sites.
constexpr const char* kPermissionFile = "site-permissions";
constexpr const char* kServicesKey = "quillora-web-platform";

// What all web views of one engine context (one profile) share. Lives as long as the context.
struct ContextServices {
  explicit ContextServices(const std::optional<std::string>& profile_folder)
      : permissions(profile_folder ? *profile_folder + "/" + kPermissionFile : std::string()) {}
  PermissionStore permissions;
};

void tell_notification_permissions(WebKitWebContext* context, const PermissionStore& store) {
  auto origin_list = [&store](Decision decision) {
    GList* list = nullptr;
    for (const auto& origin : store.origins(Permission::kNotifications, decision)) {
      if (WebKitSecurityOrigin* parsed = webkit_security_origin_new_for_uri(origin.c_str())) {
        list = g_list_append(list, parsed);
      }
    }
    return list;
  };
  GList* allowed = origin_list(Decision::kAllow);
  GList* blocked = origin_list(Decision::kBlock);
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

ContextServices& services_of(WebKitWebContext* context,
                             const std::optional<std::string>& profile_folder) {
  if (auto* services =
          static_cast<ContextServices*>(g_object_get_data(G_OBJECT(context), kServicesKey))) {
    return *services;
  }
  auto* services = new ContextServices(profile_folder);
  g_object_set_data_full(G_OBJECT(context), kServicesKey, services,
                         [](gpointer data) { delete static_cast<ContextServices*>(data); });
  // Pages learn at once which sites may show notifications (Notification.permission).
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
                     tell_notification_permissions(
                         context, static_cast<ContextServices*>(data)->permissions);
                   }),
                   services);
  handle_downloads(context);
  return *services;
}

// The services every page of a context gets, the main window's and the pop-ups' alike.
void attach_page_services(WebKitWebView* view, ContextServices& services) {
  track_document_origin(view);
  handle_permission_requests(view, services.permissions);
  show_notifications_on_desktop(view);
}

}  // namespace

void attach_web_platform(WebKitWebView* view, const std::optional<std::string>& profile_folder) {
  ContextServices& services = services_of(webkit_web_view_get_context(view), profile_folder);
  // Camera, microphone and screen capture are part of the platform pages expect; each use
  // still asks the user first.
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
  attach_page_services(view, services);
  allow_popups(view, [&services](WebKitWebView* popup) { attach_page_services(popup, services); });
}

bool message_may_come_from_popup(WebKitWebView* view) { return has_open_popups(view); }

}  // namespace quillora::shell::gtk
