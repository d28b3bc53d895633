// Family `menu`: menus, submenus and items that pages build and hold by resource id, shown as
// a window's menu bar or as a context menu. The arguments and results of every operation are
// described in docs/bridge.md; in short, every operation takes the object's `rid`,
// items are described as {rid, kind, id, text, enabled, ...}, and activating an item sends
// the event "menu-event" with {id} to the listeners of the window it was activated in.
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/json_text.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"
#include "shell/families/table_family.h"
#include "shell/menu/menu_model.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::BridgeRequest;
using bridge::Invocation;
using families::Answer;
using families::ResourceId;
using families::ResourceTable;
using menu::MenuKind;
using menu::MenuNode;
using nlohmann::json;
using NodePtr = std::shared_ptr<MenuNode>;

// The event an item activation sends to the pages of its window.
constexpr std::string_view kMenuEvent = "menu-event";

struct MenuState {
  ShellContext& context;
  ResourceTable& table;
  // The menu each window shows as its menu bar, by window label.
  std::map<std::string, NodePtr, std::less<>> menu_bars;

  // Shows every installed menu bar again, so a change to the model appears on screen.
  void refresh() {
    for (auto& [label, menu] : menu_bars) {
      if (NativeWindow* window = context.window(label)) window->set_menu_bar(menu);
    }
  }
  // Shows again the menu bars that hold `node`.
  void refresh_holding(const MenuNode& node) {
    for (auto& [label, menu] : menu_bars) {
      if (!menu->contains(node)) continue;
      if (NativeWindow* window = context.window(label)) window->set_menu_bar(menu);
    }
  }
  void install(NativeWindow& window, NodePtr menu) {
    if (menu) {
      menu_bars[window.label()] = menu;
    } else {
      menu_bars.erase(window.label());
    }
    window.set_menu_bar(std::move(menu));
  }

  // The resource id that stands for `node`: the one the page got before while it is still
  // held, else a fresh one owned by `owner`.
  ResourceId handle_for(const NodePtr& node, const std::string& owner) {
    if (node->handle != 0) {
      auto held = table.find(node->handle);
      if (held && held->get() == node.get()) return node->handle;
    }
    node->handle = table.add(node, owner);
    return node->handle;
  }

  json describe(const NodePtr& node, const std::string& owner) {
    json out = {{"rid", handle_for(node, owner)},
                {"kind", menu::menu_kind_word(node->kind())},
                {"id", node->id},
                {"text", node->text},
                {"enabled", node->enabled}};
    if (node->kind() == MenuKind::kCheckItem) out["checked"] = node->checked;
    if (node->kind() == MenuKind::kPredefined) {
      out["predefined"] = menu::predefined_word(node->action);
    }
    if (node->accelerator) out["accelerator"] = node->accelerator->text();
    return out;
  }
};

const std::string& owner_of(const Invocation& invocation) {
  return invocation.page->window_label();
}

Error wrong_kind(ResourceId rid, const MenuNode& node, std::string_view wanted) {
  return make_error("resource id " + std::to_string(rid) + " is " +
                    menu::with_article(node.kind_name()) + ", not " + menu::with_article(wanted));
}

// The menu object under the resource id in argument `key`.
Result<NodePtr> node_arg(MenuState& state, const Args& args, std::string_view key) {
  auto rid = args.u64(key);
  if (!rid) return Error{rid.error()};
  return state.table.get<MenuNode>(*rid, "menu item");
}

// A node under `rid` that holds items (menu or submenu).
Result<NodePtr> container_arg(MenuState& state, const Args& args) {
  auto rid = args.u64("rid");
  if (!rid) return Error{rid.error()};
  auto node = state.table.get<MenuNode>(*rid, "menu");
  if (!node) return node;
  if (!(*node)->holds_items()) return wrong_kind(*rid, **node, "menu");
  return node;
}

// A node under `rid` that is not a menu (the things that have a text and a state).
Result<NodePtr> item_arg(MenuState& state, const Args& args) {
  auto rid = args.u64("rid");
  if (!rid) return Error{rid.error()};
  auto node = state.table.get<MenuNode>(*rid, "menu item");
  if (!node) return node;
  if ((*node)->kind() == MenuKind::kMenu) return wrong_kind(*rid, **node, "menu item");
  return node;
}

// A node under `rid` of exactly `kind`.
Result<NodePtr> kind_arg(MenuState& state, const Args& args, MenuKind kind) {
  auto rid = args.u64("rid");
  if (!rid) return Error{rid.error()};
  MenuNode probe(kind);
  auto node = state.table.get<MenuNode>(*rid, probe.kind_name());
  if (!node) return node;
  if ((*node)->kind() != kind) return wrong_kind(*rid, **node, probe.kind_name());
  return node;
}

// Argument `items`: one resource id or a list of them, each a menu object.
Result<std::vector<NodePtr>> items_arg(MenuState& state, const Args& args) {
  auto value = args.value("items");
  if (!value) return Error{value.error()};
  json list = (*value)->is_array() ? **value : json::array({**value});
  std::vector<NodePtr> items;
  for (const json& each : list) {
    if (!each.is_number_unsigned()) {
      return args.error("items", "invalid type: " + bridge::describe_json_value(each) +
                                     ", expected a resource id or a list of resource ids");
    }
    auto node = state.table.get<MenuNode>(each.get<ResourceId>(), "menu item");
    if (!node) return Error{node.error()};
    items.push_back(std::move(*node));
  }
  return items;
}

// Optional `label`: the window it names, else the caller's.
Result<NativeWindow*> window_arg(MenuState& state, const Args& args, const Invocation& invocation) {
  auto label = args.optional_string("label");
  if (!label) return Error{label.error()};
  std::string wanted = *label ? **label : invocation.page->window_label();
  if (NativeWindow* window = state.context.window(wanted)) return window;
  return make_error("window `" + wanted + "` not found");
}

std::optional<std::string> accelerator_problem(const Args& args, const json& value,
                                               std::optional<menu::Accelerator>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  if (!value.is_string()) {
    return args
        .error("accelerator", "invalid type: " + bridge::describe_json_value(value) +
                                  ", expected a string or null")
        .message;
  }
  auto parsed = menu::parse_accelerator(value.get<std::string>());
  if (!parsed) return args.error("accelerator", parsed.error()).message;
  out = std::move(*parsed);
  return std::nullopt;
}

Result<std::shared_ptr<families::Resource>> icon_from(MenuState& state, const Args& args,
                                                      const json& value) {
  if (value.is_null()) return std::shared_ptr<families::Resource>();
  if (!value.is_number_unsigned()) {
    return args.error("icon", "invalid type: " + bridge::describe_json_value(value) +
                                  ", expected an image's resource id or null");
  }
  ResourceId rid = value.get<ResourceId>();
  auto found = state.table.find(rid);
  if (!found) return Error{found.error()};
  if ((*found)->kind_name() != "image") {
    return make_error("resource id " + std::to_string(rid) + " is " +
                      menu::with_article((*found)->kind_name()) + ", not an image");
  }
  return *found;
}

// --- operations -------------------------------------------------------------------------
//
// Each operation decodes its arguments into a struct (in the order the texts below expect:
// the first wrong argument gives the error), does its work and returns its answer.

// new: `kind`; then, as the kind allows, `predefined`, `id`, `text`, `enabled`, `checked`,
// `accelerator`, `icon` and `items`. Decoding makes the node, not yet held by the page.
Result<NodePtr> decode_new_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto kind_word = args.string("kind");
  if (!kind_word) return Error{kind_word.error()};
  auto kind = menu::menu_kind_from_word(*kind_word);
  if (!kind) {
    return args.error("kind",
                      "unknown kind \"" + *kind_word + "\"; use one of " + menu::menu_kind_words());
  }
  auto node = std::make_shared<MenuNode>(*kind);

  if (*kind == MenuKind::kPredefined) {
    auto word = args.string("predefined");
    if (!word) return Error{word.error()};
    auto action = menu::predefined_from_word(*word);
    if (!action) {
      return args.error("predefined", "unknown predefined item \"" + *word + "\"; use one of " +
                                          menu::predefined_words());
    }
    node->action = *action;
    node->id = menu::predefined_word(*action);
    node->text = menu::predefined_default_text(*action);
  }
  auto id = args.optional_string("id");
  if (!id) return Error{id.error()};
  if (*id) node->id = **id;
  auto text = args.optional_string("text");
  if (!text) return Error{text.error()};
  if (*text) node->text = **text;
  auto enabled = args.optional_boolean("enabled");
  if (!enabled) return Error{enabled.error()};
  if (*enabled) node->enabled = **enabled;
  auto checked = args.optional_boolean("checked");
  if (!checked) return Error{checked.error()};
  if (*checked) {
    if (*kind != MenuKind::kCheckItem) {
      return args.error("checked", "only a check item has a checked state");
    }
    node->checked = **checked;
  }
  if (const json* accelerator = args.optional_value("accelerator")) {
    if (!accelerator->is_null() && !node->takes_accelerator()) {
      return args.error("accelerator",
                        menu::with_article(node->kind_name()) + " takes no accelerator");
    }
    if (auto problem = accelerator_problem(args, *accelerator, node->accelerator)) {
      return make_error(*problem);
    }
  }
  if (const json* icon = args.optional_value("icon")) {
    if (!icon->is_null() && *kind != MenuKind::kIconItem) {
      return args.error("icon", "only an icon item has an icon");
    }
    auto image = icon_from(state, args, *icon);
    if (!image) return Error{image.error()};
    node->icon = std::move(*image);
  }
  if (args.optional_value("items") != nullptr) {
    auto items = items_arg(state, args);
    if (!items) return Error{items.error()};
    if (auto added = menu::insert_items(*node, 0, *items); !added) {
      return args.error("items", added.error());
    }
  }
  return node;
}

Answer op_new(MenuState& state, const Invocation& invocation) {
  auto node = decode_new_request(state, invocation.request);
  if (!node) return Error{node.error()};
  ResourceId rid = state.handle_for(*node, owner_of(invocation));
  if ((*node)->id.empty()) (*node)->id = std::to_string(rid);
  return BridgeReply::ok(json{{"rid", rid}, {"id", (*node)->id}});
}

Answer op_create_default(MenuState& state, const Invocation& invocation) {
  auto menu = menu::make_default_menu();
  ResourceId rid = state.handle_for(menu, owner_of(invocation));
  return BridgeReply::ok(json{{"rid", rid}, {"id", menu->id}});
}

enum class Where { kEnd, kStart, kIndex };

// append, prepend, insert: the menu's `rid`, `items`, and for insert the `index`.
struct AddRequest {
  NodePtr menu;
  std::vector<NodePtr> items;
  std::size_t index = 0;
};

Result<AddRequest> decode_add_request(MenuState& state, const BridgeRequest& request, Where where) {
  const Args args(request);
  auto menu = container_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto items = items_arg(state, args);
  if (!items) return Error{items.error()};
  std::size_t index = where == Where::kStart ? 0 : (*menu)->items().size();
  if (where == Where::kIndex) {
    auto wanted = args.u64("index");
    if (!wanted) return Error{wanted.error()};
    index = static_cast<std::size_t>(
        std::min<std::uint64_t>(*wanted, std::numeric_limits<std::size_t>::max()));
  }
  return AddRequest{std::move(*menu), std::move(*items), index};
}

Answer op_add(MenuState& state, const Invocation& invocation, Where where) {
  auto request = decode_add_request(state, invocation.request, where);
  if (!request) return Error{request.error()};
  if (auto added = menu::insert_items(*request->menu, request->index, request->items); !added) {
    return Error{added.error()};
  }
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// remove: the menu's `rid` and the `item` to take out of it.
struct RemoveRequest {
  NodePtr menu;
  NodePtr item;
};

Result<RemoveRequest> decode_remove_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto menu = container_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto item = node_arg(state, args, "item");
  if (!item) return Error{item.error()};
  return RemoveRequest{std::move(*menu), std::move(*item)};
}

Answer op_remove(MenuState& state, const Invocation& invocation) {
  auto request = decode_remove_request(state, invocation.request);
  if (!request) return Error{request.error()};
  if (!menu::remove_item(*request->menu, *request->item)) {
    return make_error("the " + std::string(request->item->kind_name()) + " is not in this " +
                      std::string(request->menu->kind_name()));
  }
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// remove_at: the menu's `rid` and the `index` of the item to take out.
struct RemoveAtRequest {
  NodePtr menu;
  std::size_t index = 0;
};

Result<RemoveAtRequest> decode_remove_at_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto menu = container_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto index = args.u64("index");
  if (!index) return Error{index.error()};
  return RemoveAtRequest{std::move(*menu), static_cast<std::size_t>(std::min<std::uint64_t>(
                                               *index, std::numeric_limits<std::size_t>::max()))};
}

Answer op_remove_at(MenuState& state, const Invocation& invocation) {
  auto request = decode_remove_at_request(state, invocation.request);
  if (!request) return Error{request.error()};
  auto removed = menu::remove_item_at(*request->menu, request->index);
  if (!removed) return Error{removed.error()};
  state.refresh();
  return BridgeReply::ok(state.describe(*removed, owner_of(invocation)));
}

// items (and the other operations on a menu alone): the menu's `rid`.
Result<NodePtr> decode_menu_request(MenuState& state, const BridgeRequest& request) {
  return container_arg(state, Args(request));
}

Answer op_items(MenuState& state, const Invocation& invocation) {
  auto menu = decode_menu_request(state, invocation.request);
  if (!menu) return Error{menu.error()};
  json list = json::array();
  for (const auto& item : (*menu)->items()) {
    list.push_back(state.describe(item, owner_of(invocation)));
  }
  return BridgeReply::ok(list);
}

// get: the menu's `rid` and the `id` to look for inside it.
struct GetRequest {
  NodePtr menu;
  std::string id;
};

Result<GetRequest> decode_get_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto menu = container_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto id = args.string("id");
  if (!id) return Error{id.error()};
  return GetRequest{std::move(*menu), std::move(*id)};
}

Answer op_get(MenuState& state, const Invocation& invocation) {
  auto request = decode_get_request(state, invocation.request);
  if (!request) return Error{request.error()};
  auto found = request->menu->find(request->id);
  return BridgeReply::ok(found ? state.describe(found, owner_of(invocation)) : json(nullptr));
}

// popup: the menu's `rid`, the optional window `label` and the optional `position` {x, y} in
// logical pixels, turned into the window's physical ones.
struct PopupRequest {
  NodePtr menu;
  NativeWindow* window = nullptr;
  std::optional<PhysicalPosition> at;
};

Result<PopupRequest> decode_popup_request(MenuState& state, const Invocation& invocation) {
  const Args args(invocation.request);
  auto menu = container_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto window = window_arg(state, args, invocation);
  if (!window) return Error{window.error()};
  PopupRequest popup{std::move(*menu), *window, std::nullopt};
  if (const json* position = args.optional_value("position"); position && !position->is_null()) {
    auto coordinate = [](const json& object, const char* name) -> std::optional<double> {
      if (!object.is_object() || !object.contains(name) || !object[name].is_number()) {
        return std::nullopt;
      }
      double value = object[name].get<double>();
      // Far outside any screen is a mistake, not a place.
      if (!std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
      return value;
    };
    auto x = coordinate(*position, "x");
    auto y = coordinate(*position, "y");
    if (!x || !y) {
      return args.error("position", "expected {x, y} with numbers of logical pixels");
    }
    // Pages think in logical pixels (clientX, clientY); the seam takes physical ones.
    double scale = popup.window->scale_factor();
    popup.at = PhysicalPosition{static_cast<std::int32_t>(std::lround(*x * scale)),
                                static_cast<std::int32_t>(std::lround(*y * scale))};
  }
  return popup;
}

Answer op_popup(MenuState& state, const Invocation& invocation) {
  auto request = decode_popup_request(state, invocation);
  if (!request) return Error{request.error()};
  request->window->popup_menu(request->menu, request->at);
  return BridgeReply::ok(nullptr);
}

// Argument `rid` of a menu to show as a menu bar, or null to remove the bar.
Result<NodePtr> bar_arg(MenuState& state, const Args& args) {
  if (const json* rid = args.optional_value("rid"); rid != nullptr && rid->is_null()) {
    return NodePtr();
  }
  return kind_arg(state, args, MenuKind::kMenu);
}

// set_as_window_menu: the bar's `rid` (or null) and the optional window `label`.
struct WindowMenuRequest {
  NodePtr menu;
  NativeWindow* window = nullptr;
};

Result<WindowMenuRequest> decode_window_menu_request(MenuState& state,
                                                     const Invocation& invocation) {
  const Args args(invocation.request);
  auto menu = bar_arg(state, args);
  if (!menu) return Error{menu.error()};
  auto window = window_arg(state, args, invocation);
  if (!window) return Error{window.error()};
  return WindowMenuRequest{std::move(*menu), *window};
}

Answer op_set_as_window_menu(MenuState& state, const Invocation& invocation) {
  auto request = decode_window_menu_request(state, invocation);
  if (!request) return Error{request.error()};
  state.install(*request->window, request->menu);
  return BridgeReply::ok(nullptr);
}

// Linux and Windows have no application-wide menu bar: the application's menu is the menu bar
// of each of its windows.
Answer op_set_as_app_menu(MenuState& state, const Invocation& invocation) {
  auto menu = bar_arg(state, Args(invocation.request));
  if (!menu) return Error{menu.error()};
  for (NativeWindow* window : state.context.windows()) state.install(*window, *menu);
  return BridgeReply::ok(nullptr);
}

// The window-list and help menus of the macOS menu bar have no counterpart here. These place a
// submenu in the macOS menu bar; no other platform has such a place, and a page that relies on
// it should learn that it did not happen (after the usual check of its `rid`).
Answer op_macos_designation(MenuState& state, const Invocation& invocation) {
  auto submenu = kind_arg(state, Args(invocation.request), MenuKind::kSubmenu);
  if (!submenu) return Error{submenu.error()};
  return make_error(invocation.request.command_name() + ": not supported on this platform");
}

// text, is_enabled: the item's `rid`.
Result<NodePtr> decode_item_request(MenuState& state, const BridgeRequest& request) {
  return item_arg(state, Args(request));
}

Answer op_text(MenuState& state, const Invocation& invocation) {
  auto item = decode_item_request(state, invocation.request);
  if (!item) return Error{item.error()};
  return BridgeReply::ok((*item)->text);
}

Answer op_is_enabled(MenuState& state, const Invocation& invocation) {
  auto item = decode_item_request(state, invocation.request);
  if (!item) return Error{item.error()};
  return BridgeReply::ok((*item)->enabled);
}

// set_text: the item's `rid` and its new `text`.
struct SetTextRequest {
  NodePtr item;
  std::string text;
};

Result<SetTextRequest> decode_set_text_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto item = item_arg(state, args);
  if (!item) return Error{item.error()};
  auto text = args.string("text");
  if (!text) return Error{text.error()};
  return SetTextRequest{std::move(*item), std::move(*text)};
}

Answer op_set_text(MenuState& state, const Invocation& invocation) {
  auto request = decode_set_text_request(state, invocation.request);
  if (!request) return Error{request.error()};
  request->item->text = std::move(request->text);
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// set_enabled: the item's `rid` and `enabled`; set_checked: a check item's `rid` and
// `checked`. The item, and the new state.
struct SetFlagRequest {
  NodePtr item;
  bool value = false;
};

Result<SetFlagRequest> decode_set_flag_request(Result<NodePtr> item, const Args& args,
                                               std::string_view key) {
  if (!item) return Error{item.error()};
  auto value = args.boolean(key);
  if (!value) return Error{value.error()};
  return SetFlagRequest{std::move(*item), *value};
}

Answer op_set_enabled(MenuState& state, const Invocation& invocation) {
  const Args args(invocation.request);
  auto request = decode_set_flag_request(item_arg(state, args), args, "enabled");
  if (!request) return Error{request.error()};
  request->item->enabled = request->value;
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// set_accelerator: the item's `rid` and its `accelerator` (text, or null for none).
struct SetAcceleratorRequest {
  NodePtr item;
  std::optional<menu::Accelerator> accelerator;
};

Result<SetAcceleratorRequest> decode_set_accelerator_request(MenuState& state,
                                                             const BridgeRequest& request) {
  const Args args(request);
  auto item = item_arg(state, args);
  if (!item) return Error{item.error()};
  auto value = args.value("accelerator");
  if (!value) return Error{value.error()};
  if (!(*value)->is_null() && !(*item)->takes_accelerator()) {
    return make_error("resource id " + std::to_string(args.u64("rid").value()) + " is " +
                      menu::with_article((*item)->kind_name()) + ", which takes no accelerator");
  }
  SetAcceleratorRequest out{std::move(*item), std::nullopt};
  if (auto problem = accelerator_problem(args, **value, out.accelerator)) {
    return make_error(*problem);
  }
  return out;
}

Answer op_set_accelerator(MenuState& state, const Invocation& invocation) {
  auto request = decode_set_accelerator_request(state, invocation.request);
  if (!request) return Error{request.error()};
  request->item->accelerator = std::move(request->accelerator);
  state.refresh();
  return BridgeReply::ok(nullptr);
}

Answer op_is_checked(MenuState& state, const Invocation& invocation) {
  auto item = kind_arg(state, Args(invocation.request), MenuKind::kCheckItem);
  if (!item) return Error{item.error()};
  return BridgeReply::ok((*item)->checked);
}

Answer op_set_checked(MenuState& state, const Invocation& invocation) {
  const Args args(invocation.request);
  auto request =
      decode_set_flag_request(kind_arg(state, args, MenuKind::kCheckItem), args, "checked");
  if (!request) return Error{request.error()};
  request->item->checked = request->value;
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// set_icon: an icon item's `rid` and its `icon` (an image's resource id, or null).
struct SetIconRequest {
  NodePtr item;
  std::shared_ptr<families::Resource> icon;
};

Result<SetIconRequest> decode_set_icon_request(MenuState& state, const BridgeRequest& request) {
  const Args args(request);
  auto item = kind_arg(state, args, MenuKind::kIconItem);
  if (!item) return Error{item.error()};
  auto value = args.value("icon");
  if (!value) return Error{value.error()};
  auto image = icon_from(state, args, **value);
  if (!image) return Error{image.error()};
  return SetIconRequest{std::move(*item), std::move(*image)};
}

Answer op_set_icon(MenuState& state, const Invocation& invocation) {
  auto request = decode_set_icon_request(state, invocation.request);
  if (!request) return Error{request.error()};
  request->item->icon = std::move(request->icon);
  state.refresh();
  return BridgeReply::ok(nullptr);
}

// --- activation ---------------------------------------------------------------------------

// The name the About box shows: the title the window was built with, which is the
// application's name as configured. The live title is the page's to change (it may name the
// document shown, or anything at all), so it never speaks for the application here; a window
// made without settings of its own falls back to it.
std::string about_name(ShellContext& context, NativeWindow& window) {
  for (const auto& settings : context.settings().windows) {
    if (settings.label == window.label()) return settings.title;
  }
  return window.title();
}

void run_predefined(ShellContext& context, NativeWindow& window, menu::PredefinedAction action) {
  using menu::PredefinedAction;
  switch (action) {
    case PredefinedAction::kSeparator:
      return;
    case PredefinedAction::kCopy:
      return window.run_editing_command(EditingCommand::kCopy);
    case PredefinedAction::kCut:
      return window.run_editing_command(EditingCommand::kCut);
    case PredefinedAction::kPaste:
      return window.run_editing_command(EditingCommand::kPaste);
    case PredefinedAction::kSelectAll:
      return window.run_editing_command(EditingCommand::kSelectAll);
    case PredefinedAction::kUndo:
      return window.run_editing_command(EditingCommand::kUndo);
    case PredefinedAction::kRedo:
      return window.run_editing_command(EditingCommand::kRedo);
    case PredefinedAction::kMinimize:
      return window.minimize();
    case PredefinedAction::kMaximize:
      return window.toggle_maximize();
    case PredefinedAction::kFullscreen:
      return window.set_fullscreen(!window.is_fullscreen());
    case PredefinedAction::kCloseWindow:
      return window.close();
    case PredefinedAction::kQuit:
      // Closing every window ends the application the usual way, once the last one is gone.
      for (NativeWindow* each : context.windows()) each->close();
      return;
    case PredefinedAction::kAbout:
      return window.show_about(about_name(context, window));
  }
}

// What the menus hear of their windows: an activated item runs its predefined action, or
// becomes the event "menu-event" {id} to the window's pages (a check item flips its state
// first); a closed window's menu bar is forgotten.
class MenuListener final : public WindowListener {
 public:
  explicit MenuListener(std::shared_ptr<MenuState> state) : state_(std::move(state)) {}

  void menu_activated(NativeWindow& window, const NodePtr& node) override {
    MenuNode& item = *node;
    if (item.kind() == MenuKind::kPredefined) {
      return run_predefined(state_->context, window, item.action);
    }
    if (item.kind() == MenuKind::kCheckItem) {
      item.checked = !item.checked;
      // The menu bars show the model: draw again those that hold the item. Later, from the
      // loop, so that no drawing is replaced while its own item is still being activated.
      state_->context.post_to_main([state = state_, weak = std::weak_ptr<MenuNode>(node)] {
        if (auto held = weak.lock()) state->refresh_holding(*held);
      });
    }
    state_->context.emit_event(kMenuEvent, bridge::to_json_text(json{{"id", item.id}}),
                               window.label());
  }
  void window_destroyed(NativeWindow& window) override {
    if (auto it = state_->menu_bars.find(window.label()); it != state_->menu_bars.end()) {
      state_->menu_bars.erase(it);
    }
  }

 private:
  std::shared_ptr<MenuState> state_;
};

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_menu_family(ShellContext& context) {
  auto state = std::make_shared<MenuState>(MenuState{context, context.resources(), {}});
  context.add_window_listener(std::make_shared<MenuListener>(state));

  using Operation = families::TableFamily::Operation;
  auto bind = [state](Answer (*run)(MenuState&, const Invocation&)) -> Operation {
    return families::synchronous(
        [state, run](const Invocation& invocation) { return run(*state, invocation); });
  };
  auto add = [state](Where where) -> Operation {
    return families::synchronous(
        [state, where](const Invocation& invocation) { return op_add(*state, invocation, where); });
  };
  return std::make_unique<families::TableFamily>(
      "menu", std::vector<std::pair<std::string_view, Operation>>{
                  {"new", bind(op_new)},
                  {"create_default", bind(op_create_default)},
                  {"append", add(Where::kEnd)},
                  {"prepend", add(Where::kStart)},
                  {"insert", add(Where::kIndex)},
                  {"remove", bind(op_remove)},
                  {"remove_at", bind(op_remove_at)},
                  {"items", bind(op_items)},
                  {"get", bind(op_get)},
                  {"popup", bind(op_popup)},
                  {"set_as_app_menu", bind(op_set_as_app_menu)},
                  {"set_as_window_menu", bind(op_set_as_window_menu)},
                  {"set_as_windows_menu_for_nsapp", bind(op_macos_designation)},
                  {"set_as_help_menu_for_nsapp", bind(op_macos_designation)},
                  {"text", bind(op_text)},
                  {"set_text", bind(op_set_text)},
                  {"is_enabled", bind(op_is_enabled)},
                  {"set_enabled", bind(op_set_enabled)},
                  {"set_accelerator", bind(op_set_accelerator)},
                  {"is_checked", bind(op_is_checked)},
                  {"set_checked", bind(op_set_checked)},
                  {"set_icon", bind(op_set_icon)},
              });
}

}  // namespace quillora::shell
