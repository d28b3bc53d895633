#include "shell/gtk/backend_gtk.h"

#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "common/start_steps.h"
#include "shell/gtk/scheme_gtk.h"
#include "shell/gtk/window_gtk.h"
#include "shell/message_channel.h"

namespace quillora::shell {

namespace gtk {
// message_channel_gtk.js, embedded at build time.
extern const std::string_view kMessageChannelScript;
}  // namespace gtk

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

namespace gtk {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

guint heap_release_source = 0;

gboolean release_heap(gpointer) {
  heap_release_source = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void release_heap_soon() {
  if (heap_release_source != 0) g_source_remove(heap_release_source);
  heap_release_source = g_timeout_add(1000, release_heap, nullptr);
}

GtkBackend::GtkBackend() = default;

GtkBackend::~GtkBackend() {
  for (auto& [folder, context] : contexts_) g_object_unref(context);
}

Result<void> GtkBackend::init() {
  if (syscall(SYS_gettid) != getpid()) {
    return make_error("the event loop must be created on the main thread");
  }
  // Large bridge payloads take several blocks of megabytes per call (a 10 MB bytes message: its
  // UTF-8 text, the bytes, the reply, the answer's base64 text), freed again when the call ends.
  // glibc starts with such blocks mapped and unmapped one by one, and hands freed heap back
  // whenever more than twice that size is free at its top, so the next call's blocks come as
  // fresh pages, each costing a page fault on first touch: that made a 10 MB echo over messages
  // take about a third longer (docs/benchmarks.md). Blocks up to 32 MiB now come from the heap,
  // and up to 64 MiB of free heap stays for the next call: the upper end of what glibc moves to
  // by itself after the first large blocks. A second after the last large message the free
  // heap goes back to the system all the same (release_heap_soon).
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // The window's class (X11) and app id (Wayland) are the application identifier, which also
  // names the desktop entry: docks find the entry, and its icon, by this name.
  g_set_prgname(QUILLORA_IDENTIFIER);
  if (!gtk_init_check(nullptr, nullptr)) {
    // Either may be what the session meant: an X display or a Wayland compositor.
    auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(name) + "=" + (value != nullptr ? value : "");
    };
    return make_error("cannot open a display (" + variable("DISPLAY") + ", " +
                      variable("WAYLAND_DISPLAY") + "): GTK could not be initialised");
  }
  // Set after initialisation, which derives a capitalised class from the program name.
  gdk_set_program_class(QUILLORA_IDENTIFIER);
  return {};
}

std::string GtkBackend::message_channel_script() const {
  return with_message_handler(kMessageChannelScript, "message_channel_gtk.js");
}

WebKitWebContext* GtkBackend::context_for(const std::optional<std::string>& profile_folder) {
  std::string key = profile_folder.value_or("");
  if (auto it = contexts_.find(key); it != contexts_.end()) return it->second;

  WebKitWebContext* context = nullptr;
  if (profile_folder) {
    // Everything the engine keeps lives inside the profile folder; cookies need their own
    // persistent store, or they would last only as long as the process.
    std::string cache = *profile_folder + "/cache";
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", profile_folder->c_str(),
                                        "base-cache-directory", cache.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data);
    std::string cookies = *profile_folder + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(data);
  } else {
    context = webkit_web_context_new();
  }
  register_bridge_scheme(context, this);
  contexts_.emplace(key, context);
  return context;
}

Result<NativeWindow*> GtkBackend::create_window(const WindowPlan& plan, WindowEvents events) {
  WebKitWebContext* context = context_for(plan.profile_folder);
  mark_start_step("engine context ready");
  auto window = std::make_unique<GtkNativeWindow>(*this, plan, std::move(events), context);
  mark_start_step("window and web view built");
  GtkNativeWindow* raw = window.get();
  windows_.emplace(raw, std::move(window));
  raw->show_and_load(plan);
  mark_start_step("load requested and window shown");
  return static_cast<NativeWindow*>(raw);
}

void GtkBackend::forget_window(GtkNativeWindow* window) { windows_.erase(window); }

GtkNativeWindow* GtkBackend::window_for_webview(WebKitWebView* webview) const {
  for (const auto& [raw, window] : windows_) {
    if (window->webview() == webview) return raw;
  }
  return nullptr;
}

int GtkBackend::run(std::function<void()> on_ready) {
  on_ready_ = std::move(on_ready);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        auto* backend = static_cast<GtkBackend*>(self);
        if (!backend->exit_requested_) backend->on_ready_();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  in_loop_ = true;
  if (!exit_requested_) gtk_main();
  in_loop_ = false;
  // The final exit event: the remaining windows and their web views are released.
  while (!windows_.empty()) windows_.begin()->second->destroy();
  return exit_status_;
}

void GtkBackend::exit(int status) {
  if (exit_requested_) return;  // the first request decides the status
  exit_requested_ = true;
  exit_status_ = status;
  if (in_loop_ && gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::post_to_main(std::function<void()> task) {
  // g_idle_add_full is thread-safe; the task is deleted even if the loop never runs it.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  delete_task);
}

Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  Monitor described;
  const char* model = gdk_monitor_get_model(monitor);
  described.name = model != nullptr ? model : "";
  described.position = {area.x * scale, area.y * scale};
  described.size = {static_cast<std::uint32_t>(area.width * scale),
                    static_cast<std::uint32_t>(area.height * scale)};
  described.scale_factor = scale;
  return described;
}

std::vector<Monitor> GtkBackend::monitors() const {
  std::vector<Monitor> all;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    all.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
  }
  return all;
}

std::optional<Monitor> GtkBackend::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);  // X servers without a primary output
  }
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::optional<Monitor> GtkBackend::monitor_from_point(PhysicalPosition point) const {
  for (const auto& monitor : monitors()) {
    if (point.x >= monitor.position.x && point.y >= monitor.position.y &&
        point.x < monitor.position.x + static_cast<std::int32_t>(monitor.size.width) &&
        point.y < monitor.position.y + static_cast<std::int32_t>(monitor.size.height)) {
      return monitor;
    }
  }
  return std::nullopt;
}

PhysicalPosition GtkBackend::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return {};
  GdkScreen* screen = nullptr;
  // GDK reports logical pixels; the fractional form keeps odd physical positions exact.
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, &screen, &x, &y);
  int scale = 1;
  if (GdkMonitor* monitor =
          gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y))) {
    scale = gdk_monitor_get_scale_factor(monitor);
  }
  return {static_cast<std::int32_t>(std::lround(x * scale)),
          static_cast<std::int32_t>(std::lround(y * scale))};
}

}  // namespace gtk
}  // namespace quillora::shell
