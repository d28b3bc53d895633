#include "shell/gtk/notifications_gtk.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";
// A desktop shows a line of the title and a few of the body; anything longer is cut (and ends
// in "…"), so that no page can send the bus a message it refuses.
constexpr std::size_t kMaxTitleBytes = 256;
constexpr std::size_t kMaxBodyBytes = 4096;
// How long the first Notify waits to learn what the service can show.
constexpr int kCapabilitiesTimeoutMs = 2000;
// A page cannot bury the desktop in notifications: at most this many of ours are on it at once
// (a new one takes the place of the oldest), and new ones come at most in bursts of kBurst,
// then one every kRefillSeconds; one over the rate is closed at once, never shown.
constexpr std::size_t kMaxOnDesktop = 10;
constexpr double kBurst = 10;
constexpr double kRefillSeconds = 6;

// `text` as valid UTF-8 of at most `limit` bytes; a longer text is cut on a character boundary
// and marked with an ellipsis.
std::string cut_text(const gchar* text, std::size_t limit) {
  gchar* valid = g_utf8_make_valid(text != nullptr ? text : "", -1);
  std::string out(valid);
  g_free(valid);
  if (out.size() <= limit) return out;
  static constexpr std::string_view kEllipsis = "\u2026";
  std::size_t end = limit - kEllipsis.size();
  while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
  out.resize(end);
  out += kEllipsis;
  return out;
}

// Body text for a service that reads the body as markup: the page's text stays text, so a
// link or an image in it is shown as the characters it is written with.
std::string escape_markup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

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
  bool within_rate();
  void refuse(WebKitNotification* notification);
  static void on_bus_closed(GDBusConnection* connection, gboolean remote_peer_vanished,
                            GError* error, gpointer self);
  static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer pending);
  void remember(guint32 id, guint32 replaced, WebKitWebView* view,
                WebKitNotification* notification);
  void forget(guint32 id, bool tell_page);
  void on_action(guint32 id, const gchar* action);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer self);
  static void on_page_closed(WebKitNotification* notification, gpointer self);

  GDBusConnection* bus_ = nullptr;  // our own connection, not the process's shared one
  bool bus_tried_ = false;
  guint subscription_ = 0;
  bool body_markup_ = false;  // the service reads the body as markup
  void close_on_desktop(guint32 id);

  std::map<guint32, Shown> shown_;  // by id, which the service counts up
  double tokens_ = kBurst;
  gint64 refilled_at_ = 0;  // monotonic microseconds
  std::vector<Pending*> pending_;
};

GDBusConnection* DesktopNotifications::bus() {
  if (bus_tried_) return bus_;
  bus_tried_ = true;
  // A connection of our own: the process's shared session connection ends the program when the
  // bus closes it, and the bus closes a connection that sends it a message it refuses.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return nullptr;
  bus_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  if (bus_ == nullptr) return nullptr;
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  g_signal_connect(bus_, "closed", G_CALLBACK(on_bus_closed), this);
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, kService, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
  body_markup_ = false;
  if (GVariant* reply = g_dbus_connection_call_sync(
          bus_, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
          G_DBUS_CALL_FLAGS_NONE, kCapabilitiesTimeoutMs, nullptr, nullptr)) {
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const gchar* capability = nullptr;
    while (g_variant_iter_loop(capabilities, "&s", &capability)) {
      if (g_strcmp0(capability, "body-markup") == 0) body_markup_ = true;
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
  }
  return bus_;
}

// The bus went away or dropped us: what was shown can no longer be followed, and the next
// notification connects again.
void DesktopNotifications::on_bus_closed(GDBusConnection* connection, gboolean, GError*,
                                         gpointer data) {
  auto* self = static_cast<DesktopNotifications*>(data);
  if (connection != self->bus_) return;
  g_signal_handlers_disconnect_by_data(connection, self);
  g_dbus_connection_signal_unsubscribe(connection, self->subscription_);
  self->subscription_ = 0;
  self->bus_ = nullptr;
  self->bus_tried_ = false;
  while (!self->shown_.empty()) self->forget(self->shown_.begin()->first, true);
  g_object_unref(connection);
}

bool DesktopNotifications::within_rate() {
  const gint64 now = g_get_monotonic_time();
  if (refilled_at_ != 0) {
    const double earned =
        static_cast<double>(now - refilled_at_) / (kRefillSeconds * G_USEC_PER_SEC);
    tokens_ = std::min(kBurst, tokens_ + earned);
  }
  refilled_at_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

// Not shown: the page hears that its notification closed.
void DesktopNotifications::refuse(WebKitNotification* notification) {
  g_signal_handlers_disconnect_by_data(notification, this);
  webkit_notification_close(notification);
}

void DesktopNotifications::show(WebKitWebView* view, WebKitNotification* notification) {
  GDBusConnection* connection = bus();
  if (connection == nullptr) return;
  // A notification the page shows again (same tag) replaces the one on the desktop.
  guint32 replaces = 0;
  for (const auto& [id, each] : shown_) {
    if (each.notification == notification) replaces = id;
  }
  if (replaces == 0) {
    if (!within_rate() || pending_.size() >= kMaxOnDesktop) return refuse(notification);
    while (!shown_.empty() && shown_.size() + pending_.size() >= kMaxOnDesktop) {
      const guint32 oldest = shown_.begin()->first;
      forget(oldest, true);
      close_on_desktop(oldest);
    }
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "Open");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const std::string title = cut_text(webkit_notification_get_title(notification), kMaxTitleBytes);
  std::string body = cut_text(webkit_notification_get_body(notification), kMaxBodyBytes);
  if (body_markup_) body = escape_markup(body);
  auto* pending =
      new Pending{this, WEBKIT_NOTIFICATION(g_object_ref(notification)), view, replaces};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&pending->view));
  pending_.push_back(pending);
  // The page may close it at once, before the service has even answered.
  g_signal_handlers_disconnect_by_data(notification, this);
  g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), this);
  g_dbus_connection_call(connection, kService, kPath, kInterface, "Notify",
                         g_variant_new("(susssasa{sv}i)", "Quillora", replaces, "", title.c_str(),
                                       body.c_str(), &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         on_notify_reply, pending);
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
