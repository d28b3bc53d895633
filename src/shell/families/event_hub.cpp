/*
 * Keeps event listeners grouped by web view label and delivers an event by running a small script
 * in the page of each one that matches. Listening adds to the group and returns an id, which
 * unlistening needs together with the event name. Pages are held weakly, so the hub doesn't keep a
 * closed one alive: emitting discards the groups of dead pages as it meets them, and
 * drop_webview() removes a group at once.
 */
#include "shell/families/event_hub.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bridge/json_text.h"

namespace quillora::shell::families {

bool is_event_name(std::string_view name) {
  // all_of is true for an empty range, so an empty name has to be refused here.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Result<ListenerId> EventHub::listen(const std::shared_ptr<bridge::PageConnection>& page,
                                    std::string event, std::optional<std::string> target,
                                    std::uint32_t handler) {
  // Creates the group on first use. The limit check below can't leave an empty group behind,
  // because a group that fails it is already full.
  Webview& webview = webviews_[page->webview_label()];
  webview.page = page;
  if (webview.listeners.size() >= kMaxListenersPerWebview) {
    return make_error("this web view already has " + std::to_string(kMaxListenersPerWebview) +
                      " event listeners; remove some before adding more");
  }
  ListenerId id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;  // 0 is never an id
  webview.listeners.push_back(Listener{id, std::move(event), std::move(target), handler});
  return id;
}

bool EventHub::unlisten(const bridge::PageConnection& page, std::string_view event, ListenerId id) {
  auto it = webviews_.find(page.webview_label());
  if (it == webviews_.end()) return false;
  auto& listeners = it->second.listeners;
  auto found = std::find_if(listeners.begin(), listeners.end(), [&](const Listener& listener) {
    // The id alone isn't enough: a right id with the wrong event name removes nothing.
    return listener.id == id && listener.event == event;
  });
  if (found == listeners.end()) return false;
  listeners.erase(found);
  if (listeners.empty()) webviews_.erase(it);
  return true;
}

std::size_t EventHub::emit(std::string_view event, std::string_view payload_json,
                           std::optional<std::string_view> target) {
  std::size_t delivered = 0;
  for (auto it = webviews_.begin(); it != webviews_.end();) {
    auto page = it->second.page.lock();
    if (!page || !page->alive()) {
      it = webviews_.erase(it);  // the web view is gone; so are its listeners
      continue;
    }
    for (const Listener& listener : it->second.listeners) {
      if (listener.event != event) continue;
      // Skips a listener when both sides name a target and the two differ. An event for "main"
      // reaches listeners for "main" and those without a target, but not those for "side"; an
      // event without a target reaches them all.
      if (target && listener.target && *listener.target != *target) continue;
      page->evaluate_script(delivery_script(listener.handler, event, listener.id, payload_json));
      // Counts scripts handed to pages, not handlers that ran: the script does nothing if its
      // handler is gone.
      ++delivered;
    }
    ++it;
  }
  return delivered;
}

std::size_t EventHub::emit_from_shell(std::string_view event, std::string_view payload_json,
                                      std::string_view target) {
  std::string payload = "null";
  // Text that doesn't parse as JSON is delivered as null; the rest is written out again from its
  // parsed form.
  if (auto parsed = bridge::parse_json(payload_json)) payload = bridge::to_json_text(*parsed);
  return emit(event, payload,
              target.empty() ? std::nullopt : std::optional<std::string_view>(target));
}

void EventHub::drop_webview(std::string_view webview_label) {
  if (auto it = webviews_.find(webview_label); it != webviews_.end()) webviews_.erase(it);
}

// Includes listeners of dead pages until an emit or drop_webview() removes them.
std::size_t EventHub::listener_count() const {
  std::size_t count = 0;
  for (const auto& [label, webview] : webviews_) count += webview.listeners.size();
  return count;
}

std::string EventHub::delivery_script(std::uint32_t handler, std::string_view event, ListenerId id,
                                      std::string_view payload_json) {
  // The handler may be gone (the page removed it, or a new document replaced the old one
  // before the native side heard of it); the event is then dropped quietly.
  std::string name = "_" + std::to_string(handler);
  // Handler 7 is looked up as window["_7"] and called with one object holding event, id and
  // payload.
  return "(function(){var f=window[\"" + name +
         "\"];if(typeof f===\"function\")f({event:" + bridge::script_string(event) +
         ",id:" + std::to_string(id) + ",payload:" + bridge::script_safe(payload_json) + "});})();";
}

}  // namespace quillora::shell::families
