// Family `window`: what a page may learn about windows and monitors, and the one change it may
// make, toggling a window between maximized and restored. Positions and sizes are physical
// pixels.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "shell/families/families.h"
#include "shell/families/table_family.h"
#include "shell/families/window_target.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::BridgeRequest;
using bridge::Invocation;
using families::Answer;
using families::synchronous;
using families::to_json;
using Operation = families::TableFamily::Operation;

// An operation about one window: the calling one or the one named by `label`.
template <typename Query>
Operation about_window(ShellContext& context, Query query) {
  // `context` is held by reference and used on each call, so it must outlive the operation;
  // `query` is copied into the closure. A failed lookup returns before `query` runs, so `query`
  // can rely on a real window.
  return synchronous([&context, query](const Invocation& invocation) -> Answer {
    auto window = families::target_window(context, invocation);
    if (!window) return Error{window.error()};
    return BridgeReply::ok(query(**window));
  });
}

// An operation that concerns no particular window. The request is ignored, so a `label` in it has
// no effect and no error can come from decoding or lookup.
template <typename Query>
Operation about_desktop(Query query) {
  return synchronous([query](const Invocation&) -> Answer { return BridgeReply::ok(query()); });
}

// A desktop coordinate: any finite number that fits the 32-bit range, rounded down.
Result<std::int32_t> coordinate(const Args& args, std::string_view key) {
  auto value = args.number(key);
  if (!value) return Error{value.error()};
  // A double holds every 32-bit integer exactly, so both limits convert without rounding and the
  // comparisons below are exact.
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  double floored = std::floor(*value);
  // The range is tested after rounding down and before the cast, because casting an out-of-range
  // double to an integer is undefined. 2147483647.9 floors to 2147483647 and passes, while
  // -2147483648.5 floors to -2147483649 and is refused. NaN would slip through both comparisons,
  // so the finite test is needed too.
  if (!std::isfinite(floored) || floored < kLowest || floored > kHighest) {
    // The message quotes the number as the page sent it, not the floored one.
    return args.error(key, "invalid value: floating point `" + nlohmann::json(*value).dump() +
                               "`, expected a coordinate between -2147483648 and 2147483647");
  }
  // The value is already whole here. Flooring first matters for negative input: -0.5 becomes -1,
  // where the cast alone would cut it to 0.
  return static_cast<std::int32_t>(floored);
}

// monitor_from_point: the desktop point (`x`, `y`).
Result<PhysicalPosition> decode_point(const BridgeRequest& request) {
  const Args args(request);
  // `x` is decoded before `y`, so when both are bad the page hears about `x` only.
  auto x = coordinate(args, "x");
  if (!x) return Error{x.error()};
  auto y = coordinate(args, "y");
  if (!y) return Error{y.error()};
  return PhysicalPosition{*x, *y};
}

Answer monitor_from_point(ShellContext& context, const Invocation& invocation) {
  auto point = decode_point(invocation.request);
  if (!point) return Error{point.error()};
  // A point on no monitor is not an error: the empty optional becomes a JSON null in a successful
  // reply.
  return BridgeReply::ok(to_json(context.backend().monitor_from_point(*point)));
}

Answer toggle_maximize(ShellContext& context, const Invocation& invocation) {
  // The maximized state is tested as well as the maximizable one, so a window that is already
  // maximized can still be restored when it is not maximizable.
  auto window = families::target_window(context, invocation);
  if (!window) return Error{window.error()};
  // A window that cannot be maximized is left as it is, as its title bar would leave it.
  if ((*window)->is_maximized() || (*window)->is_maximizable()) (*window)->toggle_maximize();
  // The reply is null whether or not the window was toggled; a page that needs the outcome has to
  // ask is_maximized.
  return BridgeReply::ok(nullptr);
}

// Starting from an explicit array makes an empty monitor list go out as [] rather than null.
nlohmann::json monitor_list(const std::vector<Monitor>& monitors) {
  nlohmann::json list = nlohmann::json::array();
  for (const Monitor& monitor : monitors) list.push_back(to_json(monitor));
  return list;
}

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_window_family(ShellContext& context) {
  ShellContext& c = context;
  // Makes a row's function from a const yes/no getter of NativeWindow. The member pointer is
  // captured by value because the operation runs long after this helper has returned.
  auto flag = [&c](bool (NativeWindow::*query)() const) {
    return about_window(c, [query](NativeWindow& window) { return (window.*query)(); });
  };
  // The table keeps the operation names as string views, so they must outlive the family; string
  // literals do. The rows also keep references to the context, which must live as long as the
  // family.
  return std::make_unique<families::TableFamily>(
      "window",
      std::vector<std::pair<std::string_view, Operation>>{
          {"available_monitors",
           about_desktop([&c] { return monitor_list(c.backend().monitors()); })},
          {"current_monitor",
           about_window(c, [](NativeWindow& w) { return to_json(w.current_monitor()); })},
          {"primary_monitor",
           about_desktop([&c] { return to_json(c.backend().primary_monitor()); })},
          {"monitor_from_point",
           synchronous([&c](const Invocation& i) { return monitor_from_point(c, i); })},
          {"cursor_position",
           about_desktop([&c] { return to_json(c.backend().cursor_position()); })},
          {"get_all_windows", about_desktop([&c] {
             // As with the monitors, no windows gives [] and not null.
             nlohmann::json labels = nlohmann::json::array();
             for (NativeWindow* window : c.windows()) labels.push_back(window->label());
             return labels;
           })},
          {"inner_position",
           about_window(c, [](NativeWindow& w) { return to_json(w.inner_position()); })},
          {"outer_position",
           about_window(c, [](NativeWindow& w) { return to_json(w.outer_position()); })},
          {"inner_size", about_window(c, [](NativeWindow& w) { return to_json(w.inner_size()); })},
          {"outer_size", about_window(c, [](NativeWindow& w) { return to_json(w.outer_size()); })},
          {"scale_factor", about_window(c, [](NativeWindow& w) { return w.scale_factor(); })},
          {"theme",
           about_window(c, [](NativeWindow& w) { return w.dark_theme() ? "dark" : "light"; })},
          {"title", about_window(c, [](NativeWindow& w) { return w.title(); })},
          {"is_closable", flag(&NativeWindow::is_closable)},
          {"is_decorated", flag(&NativeWindow::is_decorated)},
          {"is_enabled", flag(&NativeWindow::is_enabled)},
          {"is_focused", flag(&NativeWindow::is_focused)},
          {"is_fullscreen", flag(&NativeWindow::is_fullscreen)},
          {"is_maximizable", flag(&NativeWindow::is_maximizable)},
          {"is_maximized", flag(&NativeWindow::is_maximized)},
          {"is_minimizable", flag(&NativeWindow::is_minimizable)},
          {"is_minimized", flag(&NativeWindow::is_minimized)},
          {"is_resizable", flag(&NativeWindow::is_resizable)},
          {"is_visible", flag(&NativeWindow::is_visible)},
          {"internal_toggle_maximize",
           synchronous([&c](const Invocation& i) { return toggle_maximize(c, i); })},
      });
}

}  // namespace quillora::shell
