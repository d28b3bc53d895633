#include "shell/gtk/notifications_gtk.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quillora::shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";

// A notification on the desktop: the page's object and the view that showed it.
struct Shown {
  WebKitNotification* notification;  // one reference
  WebKitWebView* view;               // weak: null once the view is gone
};

// Talks to the notification service for the whole process.
class DesktopNotifications {
 public:
  void show(WebKitWebView* view, WebKitNotification* notification);

 private:
  // A Notify call on its way.
  struct Pending {
    DesktopNotifications* self;
    WebKitNotification* notification;  // one reference
    WebKitWebView* view;               // weak
    guint32 replaces;
    bool closed_by_page = false;  // the page closed it before the service answered
  };

  GDBusConnection* bus();
  static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer pending);
  void remember(guint32 id, guint32 replaced, WebKitWebView* view,
                WebKitNotification* notification);
  void forget(guint32 id, bool tell_page);
  void on_action(guint32 id, const gchar* action);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer self);
  static void on_page_closed(WebKitNotification* notification, gpointer self);

  GDBusConnection* bus_ = nullptr;
  bool bus_tried_ = false;
  void close_on_desktop(guint32 id);

  std::map<guint32, Shown> shown_;
  std::vector<Pending*> pending_;
};

GDBusConnection* DesktopNotifications::bus() {
  if (bus_tried_) return bus_;
  bus_tried_ = true;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ != nullptr) {
    g_dbus_connection_signal_subscribe(bus_, kService, kInterface, nullptr, kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
  }
  return bus_;
}

void DesktopNotifications::show(WebKitWebView* view, WebKitNotification* notification) {
  GDBusConnection* connection = bus();
  if (connection == nullptr) return;
  // A notification the page shows again (same tag) replaces the one on the desktop.
  guint32 replaces = 0;
  for (const auto& [id, each] : shown_) {
    if (each.notification == notification) replaces = id;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  auto* pending =
      new Pending{this, WEBKIT_NOTIFICATION(g_object_ref(notification)), view, replaces};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&pending->view));
  pending_.push_back(pending);
  // The page may close it at once, before the service has even answered.
  g_signal_handlers_disconnect_by_data(notification, this);
  g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), this);
  g_dbus_connection_call(
      connection, kService, kPath, kInterface, "Notify",
      g_variant_new("(susssasa{sv}i)", "Quillora", replaces, "", title != nullptr ? title : "",
                    body != nullptr ? body : "", &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_reply, pending);
}

void DesktopNotifications::on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (pending->view != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(pending->view),
                                 reinterpret_cast<gpointer*>(&pending->view));
  }
  auto& waiting = pending->self->pending_;
  waiting.erase(std::remove(waiting.begin(), waiting.end(), pending), waiting.end());
  // No notification service, or the page went meanwhile: nothing to keep.
  if (reply != nullptr) {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    if (pending->closed_by_page || pending->view == nullptr) {
      pending->self->close_on_desktop(id);
    } else {
      pending->self->remember(id, pending->replaces, pending->view, pending->notification);
    }
  }
  if (reply != nullptr) g_variant_unref(reply);
  g_object_unref(pending->notification);
  delete pending;
}

void DesktopNotifications::remember(guint32 id, guint32 replaced, WebKitWebView* view,
                                    WebKitNotification* notification) {
  if (replaced != 0 && replaced != id) {
    forget(replaced, false);  // which also stopped listening to the page's object
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), this);
  }
  if (shown_.count(id) > 0) return;
  Shown& entry = shown_[id] = Shown{WEBKIT_NOTIFICATION(g_object_ref(notification)), view};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&entry.view));
}

// Takes a notification out of the list; `tell_page` closes the page's object as well.
void DesktopNotifications::forget(guint32 id, bool tell_page) {
  auto it = shown_.find(id);
  if (it == shown_.end()) return;
  Shown entry = it->second;
  if (entry.view != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(entry.view),
                                 reinterpret_cast<gpointer*>(&it->second.view));
  }
  shown_.erase(it);
  g_signal_handlers_disconnect_by_data(entry.notification, this);
  if (tell_page) webkit_notification_close(entry.notification);
  g_object_unref(entry.notification);
}

void DesktopNotifications::on_action(guint32 id, const gchar* action) {
  auto it = shown_.find(id);
  if (it == shown_.end() || g_strcmp0(action, kDefaultAction) != 0) return;
  if (WebKitWebView* view = it->second.view) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(toplevel)) gtk_window_present(GTK_WINDOW(toplevel));
    webkit_notification_clicked(it->second.notification);
  }
}

void DesktopNotifications::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    self->on_action(id, action);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->forget(id, true);
  }
}

void DesktopNotifications::on_page_closed(WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  for (Pending* pending : self->pending_) {
    if (pending->notification == notification) pending->closed_by_page = true;
  }
  for (const auto& [id, each] : self->shown_) {
    if (each.notification != notification) continue;
    const guint32 closed = id;
    self->forget(closed, false);
    self->close_on_desktop(closed);
    return;
  }
}

void DesktopNotifications::close_on_desktop(guint32 id) {
  if (bus_ == nullptr) return;
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

DesktopNotifications& desktop() {
  static DesktopNotifications notifications;
  return notifications;
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  desktop().show(view, notification);
  return TRUE;  // shown here, not by the engine's own handler
}

}  // namespace

void show_notifications_on_desktop(WebKitWebView* view) {
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
}

}  // namespace quillora::shell::gtk
