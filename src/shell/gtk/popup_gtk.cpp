#include "shell/gtk/popup_gtk.h"

#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/document_origin_gtk.h"

namespace quillora::shell::gtk {
namespace {

// Logical pixels, for a pop-up whose opener names no size: room for a typical sign-in form.
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 700;

constexpr const char* kFamilyKey = "quillora-popup-family";

// The most characters of a page's own title a pop-up's title shows, so that the site's
// address after it stays in view.
constexpr glong kMaxPageTitleChars = 80;

// A window's pop-ups, and theirs, all the way down.
struct PopupFamily {
  int open = 0;
};

void allow_popups_in_family(WebKitWebView* opener, PopupViewSetup setup,
                            std::shared_ptr<PopupFamily> family);

struct OpenerState {
  PopupViewSetup setup;
  std::shared_ptr<PopupFamily> family;
};

// One pop-up: its native window and web view. Freed when the window is destroyed.
struct Popup {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<PopupFamily> family;
};

void show_title(WebKitWebView* view, GtkWidget* window) {
  const std::string title = popup_title(webkit_web_view_get_title(view), document_origin(view));
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  show_title(view, static_cast<Popup*>(data)->window);
}

// A new document: its origin is known now, its title perhaps not yet.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) show_title(view, static_cast<Popup*>(data)->window);
}

// The opener has finished setting the pop-up up (size, features): show it.
void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  GtkWindow* window = GTK_WINDOW(popup->window);
  GdkRectangle asked{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
  gtk_window_set_default_size(window, asked.width > 0 ? asked.width : kDefaultWidth,
                              asked.height > 0 ? asked.height : kDefaultHeight);
  if (asked.x != 0 || asked.y != 0) gtk_window_move(window, asked.x, asked.y);
  show_title(view, popup->window);
  gtk_widget_show_all(popup->window);
  gtk_window_present(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// window.close() from the pop-up's own script (or its opener's).
void on_close(WebKitWebView*, gpointer data) {
  gtk_widget_destroy(static_cast<Popup*>(data)->window);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  // The view may outlive its window for a moment; it must not call back into a freed record.
  g_signal_handlers_disconnect_by_data(popup->view, popup);
  --popup->family->open;
  delete popup;
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
  // A click on a link: new-tab links belong to the default browser, never to a window here.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return nullptr;
  }
  const OpenerState& state = *static_cast<OpenerState*>(data);

  // WebKitGTK runs a related view's pages with the opener's document scripts and message
  // handlers, whatever content manager the view is given: see has_open_popups() for how the
  // bridge stays closed to them.
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  auto* popup = new Popup{gtk_window_new(GTK_WINDOW_TOPLEVEL), view, state.family};
  ++state.family->open;
  GtkWindow* window = GTK_WINDOW(popup->window);
  // It belongs to the window that opened it and goes with it.
  if (auto* parent = gtk_widget_get_toplevel(GTK_WIDGET(opener)); GTK_IS_WINDOW(parent)) {
    gtk_window_set_transient_for(window, GTK_WINDOW(parent));
    gtk_window_set_destroy_with_parent(window, TRUE);
    if (GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(parent)))
      gtk_window_set_icon(window, icon);
  }
  gtk_container_add(GTK_CONTAINER(popup->window), GTK_WIDGET(view));
  g_signal_connect(popup->window, "destroy", G_CALLBACK(on_destroy), popup);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), popup);
  g_signal_connect(view, "close", G_CALLBACK(on_close), popup);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), popup);
  // After the setup, which records each document's origin as it commits.
  if (state.setup) state.setup(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), popup);
  allow_popups_in_family(view, state.setup, state.family);
  return GTK_WIDGET(view);
}

}  // namespace

std::string popup_title(const char* page_title, const std::string& origin) {
  std::string title;
  if (page_title != nullptr && *page_title != '\0') {
    if (g_utf8_strlen(page_title, -1) > kMaxPageTitleChars) {
      gchar* cut = g_utf8_substring(page_title, 0, kMaxPageTitleChars);
      title = std::string(cut) + "\u2026";
      g_free(cut);
    } else {
      title = page_title;
    }
  }
  constexpr std::string_view kHttps = "https://";
  const bool secure = origin.rfind(kHttps, 0) == 0;
  // A secure page is named by its host (and port); any other by its whole origin.
  const std::string site = secure ? origin.substr(kHttps.size()) : origin;
  if (!site.empty()) title += title.empty() ? site : " (" + site + ")";
  return secure ? title : kNotSecureMark + title;
}

void allow_popups(WebKitWebView* opener, PopupViewSetup setup) {
  auto family = std::make_shared<PopupFamily>();
  g_object_set_data_full(
      G_OBJECT(opener), kFamilyKey, new std::shared_ptr<PopupFamily>(family),
      [](gpointer data) { delete static_cast<std::shared_ptr<PopupFamily>*>(data); });
  allow_popups_in_family(opener, std::move(setup), std::move(family));
}

bool has_open_popups(WebKitWebView* view) {
  auto* family =
      static_cast<std::shared_ptr<PopupFamily>*>(g_object_get_data(G_OBJECT(view), kFamilyKey));
  return family != nullptr && (*family)->open > 0;
}

namespace {

void allow_popups_in_family(WebKitWebView* opener, PopupViewSetup setup,
                            std::shared_ptr<PopupFamily> family) {
  auto* state = new OpenerState{std::move(setup), std::move(family)};
  g_signal_connect_data(
      opener, "create", G_CALLBACK(on_create), state,
      [](gpointer data, GClosure*) { delete static_cast<OpenerState*>(data); },
      static_cast<GConnectFlags>(0));
}

}  // namespace
}  // namespace quillora::shell::gtk
