#include "shell/gtk/window_gtk.h"

#include <cstring>

#include "common/start_steps.h"
#include "shell/gtk/backend_gtk.h"
#include "shell/gtk/drop_gtk.h"
#include "shell/gtk/message_answer_gtk.h"
#include "shell/gtk/scheme_gtk.h"
#include "shell/gtk/web_platform_gtk.h"

namespace quillora::shell::gtk {
namespace {

// A bridge request parked without an answer costs a little memory; a page that keeps sending
// them cannot make the list grow without bound.
constexpr std::size_t kMaxParkedRequests = 256;

WebKitSettings* make_engine_settings() {
  WebKitSettings* settings = webkit_settings_new();
  // No inspector: neither a shortcut nor a context-menu entry opens developer tools.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Horizontal swipes do not go back or forward.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Pages are drawn without a GL context in the web process: the context (and, without a GPU,
  // Mesa's software renderer) is the largest part of the engine's memory for a service page,
  // about 40 MiB of the web process's own pages, while the page loads and navigations of such a
  // page measured as fast without it (docs/benchmarks.md, *Memory*).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

void GtkPage::evaluate_script(const std::string& script) {
  if (webview_ == nullptr) return;
  webkit_web_view_evaluate_javascript(webview_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

GtkNativeWindow::GtkNativeWindow(GtkBackend& backend, const WindowPlan& plan, WindowEvents events,
                                 WebKitWebContext* context)
    : backend_(backend), label_(plan.window->label), events_(std::move(events)) {
  const settings::WindowSettings& ws = *plan.window;
  maximizable_ = ws.maximizable;
  minimizable_ = ws.minimizable;

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, ws.title.c_str());
  // GTK sizes are logical pixels; the display's scale factor turns them into physical ones.
  gtk_window_set_default_size(window, static_cast<int>(ws.width), static_cast<int>(ws.height));
  gtk_window_set_resizable(window, ws.resizable);
  gtk_window_set_decorated(window, ws.decorated);
  gtk_window_set_deletable(window, ws.closable);
  gtk_window_set_keep_above(window, ws.topmost);
  gtk_window_set_keep_below(window, ws.bottommost);
  gtk_window_set_skip_taskbar_hint(window, ws.hidden_from_taskbar);
  gtk_window_set_position(window, ws.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  if (ws.x && ws.y) gtk_window_move(window, static_cast<int>(*ws.x), static_cast<int>(*ws.y));
  if (plan.icon && plan.icon->width > 0 && plan.icon->height > 0) {
    // The pixels are static data of the executable; the pixbuf only refers to them.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(
        plan.icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(plan.icon->width),
        static_cast<int>(plan.icon->height), static_cast<int>(plan.icon->width * 4), nullptr,
        nullptr);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }

  content_manager_ = webkit_user_content_manager_new();
  for (const auto& script : plan.document_scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_, user_script);
    webkit_user_script_unref(user_script);
  }
  // The handler the message channel script posts through (message_channel_gtk.js). Its
  // messages can be answered, so a reply needs no script of its own in the page.
  const std::string handler(bridge::wire::kMessageHandler);
  g_signal_connect(content_manager_, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_,
                                                                         handler.c_str(), nullptr);

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  WebKitSettings* engine_settings = make_engine_settings();
  webview_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_manager_,
      "website-policies", policies, "settings", engine_settings, nullptr));
  g_object_unref(policies);
  g_object_unref(engine_settings);
  mark_start_step("web view created");
  if (ws.transparent) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(webview_, &clear);
  }

  // A column, so that a menu bar can go above the web view, which takes the rest.
  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(column_), GTK_WIDGET(webview_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column_);
  g_signal_connect(webview_, "load-changed", G_CALLBACK(on_load_changed), this);
  page_ = std::make_shared<GtkPage>(label_, webview_);
  attach_web_platform(webview_, plan.profile_folder);
  mark_start_step("web platform attached");
  if (ws.accepts_file_drops) drops_ = install_drop_handling(*this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

GtkNativeWindow::~GtkNativeWindow() {
  if (accelerators_ != nullptr) g_object_unref(accelerators_);
  for (auto* request : parked_) g_object_unref(request);
  if (content_manager_ != nullptr) g_object_unref(content_manager_);
}

void GtkNativeWindow::show_and_load(const WindowPlan& plan) {
  const settings::WindowSettings& ws = *plan.window;
  GtkWindow* window = GTK_WINDOW(window_);
  if (ws.maximized) gtk_window_maximize(window);
  if (ws.fullscreen) gtk_window_fullscreen(window);
  webkit_web_view_load_uri(webview_, plan.start_address.c_str());
  if (ws.visible) {
    gtk_widget_show_all(window_);
    if (ws.focused) {
      gtk_window_present(window);
      gtk_widget_grab_focus(GTK_WIDGET(webview_));
    }
  }
}

void GtkNativeWindow::destroy() { gtk_widget_destroy(window_); }

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  if (self->drops_) remove_drop_handling(*self->drops_);
  // Its items call back into this window, which is about to go.
  if (self->popup_ != nullptr) {
    gtk_widget_destroy(self->popup_);
    g_object_unref(self->popup_);
    self->popup_ = nullptr;
  }
  self->page_->detach();
  self->webview_ = nullptr;
  if (self->events_.destroyed) self->events_.destroyed(*self);
  self->backend_.forget_window(self);  // deletes self
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkNativeWindow*>(data);
  if (event == WEBKIT_LOAD_FINISHED) mark_start_step("load finished");
  // Committed: the new document replaces the old one, and what the old one registered goes.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  mark_start_step("load committed");
  self->page_->document_replaced();
  if (self->events_.document_changed) self->events_.document_changed(*self);
}

gboolean GtkNativeWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  // Returning without keeping `reply` answers the page with nothing.
  auto* self = static_cast<GtkNativeWindow*>(data);
  if (self->webview_ == nullptr || !self->events_.message) return TRUE;
  if (message_may_come_from_popup(self->webview_)) return TRUE;  // pop-ups get no bridge
  // Only strings travel this channel; anything else is not a bridge message.
  if (!jsc_value_is_string(value)) return TRUE;
  // The text's UTF-8 bytes, whole (a NUL inside the text does not end it). For a long message
  // this is also about a quarter quicker than the engine's C string of it.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* chars =
      bytes != nullptr ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  const std::string_view text =
      chars != nullptr ? std::string_view(chars, size) : std::string_view();
  // WebKitGTK does not say which document posted a message. The view's address names the
  // target of a navigation in progress, while the old document still runs and posts: it only
  // serves the bridge as a check against the sender's own address, carried in the message.
  const gchar* address = webkit_web_view_get_uri(self->webview_);
  self->events_.message(self->page_, text, address != nullptr ? address : "",
                        std::make_shared<GtkMessageAnswer>(reply, value));
  if (bytes != nullptr) g_bytes_unref(bytes);
  if (size >= kLargeMessage) release_heap_soon();
  return TRUE;
}

void GtkNativeWindow::park_request(WebKitURISchemeRequest* request) {
  if (parked_.size() >= kMaxParkedRequests) {
    // The oldest one leaves the list with an answer: released unanswered, it would be lost.
    answer_evicted_request(parked_.front());
    parked_.erase(parked_.begin());
  }
  parked_.push_back(request);
}

std::shared_ptr<bridge::PageConnection> GtkNativeWindow::page() { return page_; }

int GtkNativeWindow::scale() const { return gtk_widget_get_scale_factor(window_); }

std::string GtkNativeWindow::title() const {
  const gchar* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title != nullptr ? title : "";
}

PhysicalPosition GtkNativeWindow::inner_position() const {
  int x = 0, y = 0;
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_get_origin(gdk, &x, &y);
  return {x * scale(), y * scale()};
}

PhysicalPosition GtkNativeWindow::outer_position() const {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) gdk_window_get_frame_extents(gdk, &frame);
  return {frame.x * scale(), frame.y * scale()};
}

PhysicalSize GtkNativeWindow::inner_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  return {static_cast<std::uint32_t>(width * scale()),
          static_cast<std::uint32_t>(height * scale())};
}

PhysicalSize GtkNativeWindow::outer_size() const {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) {
    gdk_window_get_frame_extents(gdk, &frame);
  } else {
    gtk_window_get_size(GTK_WINDOW(window_), &frame.width, &frame.height);
  }
  return {static_cast<std::uint32_t>(frame.width * scale()),
          static_cast<std::uint32_t>(frame.height * scale())};
}

double GtkNativeWindow::scale_factor() const { return scale(); }

bool GtkNativeWindow::dark_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  bool dark = prefer_dark || (theme != nullptr && g_str_has_suffix(theme, "-dark")) ||
              (theme != nullptr && g_str_has_suffix(theme, ":dark"));
  g_free(theme);
  return dark;
}

std::optional<Monitor> GtkNativeWindow::current_monitor() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

PhysicalPosition GtkNativeWindow::webview_position() const {
  if (webview_ == nullptr) return {};
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &area);
  return {area.x * scale(), area.y * scale()};
}

PhysicalSize GtkNativeWindow::webview_size() const {
  if (webview_ == nullptr) return {};
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &area);
  return {static_cast<std::uint32_t>(area.width * scale()),
          static_cast<std::uint32_t>(area.height * scale())};
}

bool GtkNativeWindow::is_closable() const { return gtk_window_get_deletable(GTK_WINDOW(window_)); }
bool GtkNativeWindow::is_decorated() const { return gtk_window_get_decorated(GTK_WINDOW(window_)); }
bool GtkNativeWindow::is_enabled() const { return gtk_widget_is_sensitive(window_); }
bool GtkNativeWindow::is_focused() const { return gtk_window_is_active(GTK_WINDOW(window_)); }

static GdkWindowState window_state(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

bool GtkNativeWindow::is_fullscreen() const {
  return (window_state(window_) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}
// GTK has no separate maximize switch: a window that cannot be resized cannot be maximized.
bool GtkNativeWindow::is_maximizable() const { return maximizable_ && is_resizable(); }
bool GtkNativeWindow::is_maximized() const { return gtk_window_is_maximized(GTK_WINDOW(window_)); }
bool GtkNativeWindow::is_minimizable() const { return minimizable_; }
bool GtkNativeWindow::is_minimized() const {
  return (window_state(window_) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}
bool GtkNativeWindow::is_resizable() const { return gtk_window_get_resizable(GTK_WINDOW(window_)); }
bool GtkNativeWindow::is_visible() const { return gtk_widget_get_visible(window_); }

void GtkNativeWindow::toggle_maximize() {
  if (is_maximized()) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

void GtkNativeWindow::set_menu_bar(std::shared_ptr<menu::MenuNode> menu) {
  if (menu_bar_ != nullptr) {
    gtk_widget_destroy(menu_bar_);
    menu_bar_ = nullptr;
  }
  if (!menu) return;
  if (accelerators_ == nullptr) {
    accelerators_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);
  }
  menu_bar_ = build_menu_bar(menu, *this, accelerators_);
  gtk_box_pack_start(GTK_BOX(column_), menu_bar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar_);
}

void GtkNativeWindow::popup_menu(std::shared_ptr<menu::MenuNode> menu,
                                 std::optional<PhysicalPosition> position) {
  if (webview_ == nullptr) return;
  GdkWindow* area = gtk_widget_get_window(GTK_WIDGET(webview_));
  if (area == nullptr) return;  // not on screen yet: there is nowhere to show it
  if (popup_ != nullptr) {
    gtk_widget_destroy(popup_);
    g_object_unref(popup_);
  }
  popup_ = build_popup_menu(menu, *this);
  g_object_ref_sink(popup_);
  gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(webview_), nullptr);
  gtk_widget_show_all(popup_);

  // The web view's window may start at the bar's height; the allocation says where it is.
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(webview_), &allocation);
  GdkRectangle at{0, 0, 1, 1};
  if (position) {
    at.x = position->x / scale();
    at.y = position->y / scale();
    if (!gtk_widget_get_has_window(GTK_WIDGET(webview_))) {
      at.x += allocation.x;
      at.y += allocation.y;
    }
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(area));
    gdk_window_get_device_position(area, gdk_seat_get_pointer(seat), &at.x, &at.y, nullptr);
  }
  gtk_menu_popup_at_rect(GTK_MENU(popup_), area, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

void GtkNativeWindow::menu_item_activated(const std::shared_ptr<menu::MenuNode>& item) {
  if (events_.menu_activated) events_.menu_activated(*this, item);
}

void GtkNativeWindow::minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

void GtkNativeWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(GTK_WINDOW(window_));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_));
  }
}

void GtkNativeWindow::close() { gtk_window_close(GTK_WINDOW(window_)); }

void GtkNativeWindow::run_editing_command(EditingCommand command) {
  if (webview_ == nullptr) return;
  const char* name = WEBKIT_EDITING_COMMAND_COPY;
  switch (command) {
    case EditingCommand::kCopy:
      name = WEBKIT_EDITING_COMMAND_COPY;
      break;
    case EditingCommand::kCut:
      name = WEBKIT_EDITING_COMMAND_CUT;
      break;
    case EditingCommand::kPaste:
      name = WEBKIT_EDITING_COMMAND_PASTE;
      break;
    case EditingCommand::kSelectAll:
      name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
      break;
    case EditingCommand::kUndo:
      name = WEBKIT_EDITING_COMMAND_UNDO;
      break;
    case EditingCommand::kRedo:
      name = WEBKIT_EDITING_COMMAND_REDO;
      break;
  }
  webkit_web_view_execute_editing_command(webview_, name);
}

void GtkNativeWindow::show_about(const std::string& name) {
  gtk_show_about_dialog(GTK_WINDOW(window_), "program-name", name.c_str(), nullptr);
}

}  // namespace quillora::shell::gtk
