// EventHub: the page listeners of named events, kept per web view, and their delivery.
//
// A page registers a listener through `plugin:event|listen` with a handler: the id of a page
// function it registered with the bridge (window["_" + id]). Delivering an event evaluates a
// script in that page which calls the function with {event, id, payload}. The hub never puts
// page text into a script except as a script-safe JSON literal, and the handler and listener
// ids are numbers, so nothing a page sends can change what the script does.
//
// A listener's target narrows what it hears: with no target it hears every emission of its
// event; with a target (a window or web-view label) it hears emissions to everyone and those
// sent to that label.
//
// REQUIRES: main thread (no locking).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.h"
#include "common/result.h"

namespace quillora::shell::families {

using ListenerId = std::uint32_t;

// Whether `name` is usable as an event name or target label: one or more ASCII letters,
// digits, '-', '/', ':' or '_'.
bool is_event_name(std::string_view name);
// What is wrong with a name that is not, in words for the page.
inline constexpr std::string_view kEventNameRule =
    "use one or more letters, digits, '-', '/', ':' or '_'";

// A web view may hold this many listeners; a page that keeps adding gets an error instead of
// growing native memory without bound.
inline constexpr std::size_t kMaxListenersPerWebview = 4096;

class EventHub {
 public:
  // Adds a listener of `page`. REQUIRES: is_event_name(event), and of target when given.
  Result<ListenerId> listen(const std::shared_ptr<bridge::PageConnection>& page, std::string event,
                            std::optional<std::string> target, std::uint32_t handler);
  // Removes the listener `id` of `event` that `page` registered; false when it has none.
  bool unlisten(const bridge::PageConnection& page, std::string_view event, ListenerId id);

  // Delivers `event` with `payload_json` (JSON text) to every listener when `target` is
  // nothing, else to the listeners that hear emissions to `target`. Returns how many.
  std::size_t emit(std::string_view event, std::string_view payload_json,
                   std::optional<std::string_view> target);
  // Delivers an event the shell raises itself (a menu activation, a file drag): to every
  // listener when `target` is empty, else as emit() to `target`. Native callers pass JSON they
  // built; anything else still reaches the pages as null, never as script text.
  std::size_t emit_from_shell(std::string_view event, std::string_view payload_json,
                              std::string_view target);

  // Forgets the listeners of the web view labelled `webview_label`: its document is gone.
  void drop_webview(std::string_view webview_label);

  std::size_t listener_count() const;

  // The script that calls handler `handler` with {event, id, payload}.
  // REQUIRES: `payload_json` is valid JSON text.
  static std::string delivery_script(std::uint32_t handler, std::string_view event, ListenerId id,
                                     std::string_view payload_json);

 private:
  struct Listener {
    ListenerId id;
    std::string event;
    std::optional<std::string> target;
    std::uint32_t handler;
  };
  struct Webview {
    std::weak_ptr<bridge::PageConnection> page;
    std::vector<Listener> listeners;  // in registration order
  };

  std::map<std::string, Webview, std::less<>> webviews_;
  ListenerId next_id_ = 1;
};

}  // namespace quillora::shell::families
