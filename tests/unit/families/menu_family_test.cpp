// The menu family: the operations as a page calls them, checked against what the windows were
// asked to show, and what an activated item does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes.h"
#include "shell/families/event_hub.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"
#include "shell/menu/menu_model.h"

namespace quillora::shell {
namespace {

using menu::MenuKind;
using menu::MenuNode;
using nlohmann::json;
using testing::call;

// Drives the menu operations from the page of window `main` and reads the results from the fake
// windows. Operations go in through call(), while activations go in through the context's window
// listeners, as they would from the platform. Both meet in the resource table, which turns the ids
// a page uses into the MenuNode objects the windows hold.
class MenuFamilyTest : public ::testing::Test {
 protected:
  MenuFamilyTest() {
    // The settings describe `main` alone. Windows that a test adds later have no entry here, and
    // the About box test depends on that difference.
    context_.settings_.windows.push_back(settings::WindowSettings{});
    context_.settings_.windows.back().label = "main";
    context_.settings_.windows.back().title = "Quillora";
    // The pointer stays good when more windows are added, because the context owns each window
    // through its own unique_ptr.
    main_ = &context_.add_window("main");
    events_ = make_event_family(context_);
    family_ = make_menu_family(context_);
  }

  // Uses EXPECT, not ASSERT, because ASSERT cannot return from a function that has a value to give
  // back. After a failure the test therefore goes on with whatever value the reply holds.
  json ok(std::string_view operation, const json& args) {
    auto reply = call(context_, *family_, operation, args);
    EXPECT_TRUE(reply.answered) << operation;
    EXPECT_FALSE(reply.is_error) << operation << ": " << reply.error();
    return reply.value;
  }
  // If the call succeeds after all, the text returned is "(no error)", so the caller's comparison
  // fails too and shows what was expected.
  std::string error(std::string_view operation, const json& args) {
    auto reply = call(context_, *family_, operation, args);
    EXPECT_TRUE(reply.is_error) << operation << " " << args.dump();
    return reply.error();
  }
  // If `new` failed and its value is null, reading the number throws, so a test cannot go on with
  // a made-up id.
  std::uint64_t make(const json& args) { return ok("new", args)["rid"].get<std::uint64_t>(); }
  // The platform reports that the user activated the item held by `rid` in `window`.
  void activate(std::uint64_t rid) { activate(rid, *main_); }
  // The node comes from the same table the family uses, so it is the very object that a menu bar
  // holds and that later calls with `rid` see.
  void activate(std::uint64_t rid, NativeWindow& window) {
    auto node = context_.resources().get<MenuNode>(rid, "menu item").value();
    context_.window_listeners_.menu_activated(window, node);
  }

  // Must stay ahead of the families: they are built from the context, and members are destroyed in
  // reverse order, so it outlives them.
  testing::FakeContext context_;
  testing::FakeWindow* main_;
  std::unique_ptr<bridge::CommandFamily> events_;
  std::unique_ptr<bridge::CommandFamily> family_;
};

TEST_F(MenuFamilyTest, BuildsAMenuAndListsFindsAndRemovesItsItems) {
  auto menu = make({{"kind", "menu"}, {"id", "bar"}});
  auto file = make({{"kind", "submenu"}, {"id", "file"}, {"text", "File"}});
  auto open =
      make({{"kind", "item"}, {"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}});
  auto wrap = make({{"kind", "check_item"}, {"id", "wrap"}, {"text", "Wrap"}, {"checked", true}});
  auto line = make({{"kind", "predefined"}, {"predefined", "separator"}});
  auto last_line = make({{"kind", "predefined"}, {"predefined", "separator"}});

  // `items` may be a single id, as here, or a list of ids, as in the next call.
  ok("append", {{"rid", menu}, {"items", file}});
  ok("append", {{"rid", file}, {"items", {open, wrap}}});
  ok("prepend", {{"rid", file}, {"items", {line}}});
  // The submenu is now line, open, wrap. Index 3 equals its length, which `insert` accepts as the
  // place after the last item.
  ok("insert", {{"rid", file}, {"items", {last_line}}, {"index", 3}});

  // The accelerator is listed in its resolved form, so "CmdOrCtrl+O" comes back as "Ctrl+O". The
  // two separators share the id "separator" and can be told apart only by their rid.
  EXPECT_EQ(ok("items", {{"rid", file}}), json::parse(R"([
      {"rid":)" + std::to_string(line) + R"(,"kind":"predefined","id":"separator","text":"",
       "enabled":true,"predefined":"separator"},
      {"rid":)" + std::to_string(open) + R"(,"kind":"item","id":"open","text":"Open",
       "enabled":true,"accelerator":"Ctrl+O"},
      {"rid":)" + std::to_string(wrap) + R"(,"kind":"check_item","id":"wrap","text":"Wrap",
       "enabled":true,"checked":true},
      {"rid":)" + std::to_string(last_line) + R"(,"kind":"predefined","id":"separator","text":"",
       "enabled":true,"predefined":"separator"}])"));

  // `get` searches submenus too.
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "wrap"}})["rid"], wrap);
  // An id that no item has is answered with null, not with an error.
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "nothing"}}), nullptr);

  // `remove_at` answers with the item it took out.
  EXPECT_EQ(ok("remove_at", {{"rid", file}, {"index", 3}})["kind"], "predefined");
  ok("remove", {{"rid", file}, {"item", line}});
  EXPECT_EQ(ok("items", {{"rid", file}}).size(), 2u);
  // The text says that the item is not in this submenu, not that its resource id is unknown:
  // removal detaches an item but leaves its table entry alive.
  EXPECT_EQ(error("remove", {{"rid", file}, {"item", line}}),
            "the predefined item is not in this submenu");
  // Unlike `insert`, `remove_at` needs an existing item, so with 2 items the highest index it
  // takes is 1.
  EXPECT_EQ(error("remove_at", {{"rid", file}, {"index", 2}}),
            "index 2 is past the end of the submenu (2 items)");
}

TEST_F(MenuFamilyTest, ItemsMadeByTheShellGetResourceIdsWhenListed) {
  // Only the menu's own id is returned; its submenus were never made through `new`, so `items` is
  // what gives a page ids for them.
  auto menu = ok("create_default", json::object())["rid"].get<std::uint64_t>();
  auto submenus = ok("items", {{"rid", menu}});
  std::vector<std::string> ids;
  for (const auto& each : submenus) ids.push_back(each["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"file", "edit", "view", "window", "help"}));
  // The ids listed are usable, and listing again gives the same ones.
  auto edit = submenus[1]["rid"].get<std::uint64_t>();
  EXPECT_EQ(ok("items", {{"rid", menu}})[1]["rid"], edit);
  EXPECT_EQ(ok("items", {{"rid", edit}})[0]["text"], "Undo");
  // Released, an item gets a fresh id the next time it is listed: a stale id never comes back.
  ASSERT_TRUE(context_.resources().close(edit));
  // Closing the id released only the table's hold. The menu still owns the submenu, so it is
  // listed again in the same place.
  auto again = ok("items", {{"rid", menu}})[1]["rid"].get<std::uint64_t>();
  EXPECT_NE(again, edit);
  EXPECT_EQ(error("text", {{"rid", edit}}), "resource id " + std::to_string(edit) + " not found");
}

TEST_F(MenuFamilyTest, StateRoundTripsAndShowsOnTheMenuBar) {
  auto menu = make({{"kind", "menu"}});
  auto item = make({{"kind", "item"}, {"text", "Open"}});
  auto check = make({{"kind", "check_item"}, {"text", "Wrap"}});
  ok("append", {{"rid", menu}, {"items", {item, check}}});
  ok("set_as_window_menu", {{"rid", menu}});
  ASSERT_NE(main_->menu_bar, nullptr);
  // Counted from the start so that the redraw after `set_text` can be told from this first
  // showing.
  EXPECT_EQ(main_->menu_bar_shows, 1);

  ok("set_text", {{"rid", item}, {"text", "Open…"}});
  EXPECT_EQ(ok("text", {{"rid", item}}), "Open…");
  // The bar holds the same node that `rid` names, so a change made through the id is visible here
  // without setting the menu again.
  EXPECT_EQ(main_->menu_bar->items()[0]->text, "Open…");
  EXPECT_EQ(main_->menu_bar_shows, 2);  // shown again with the change

  EXPECT_EQ(ok("is_enabled", {{"rid", item}}), true);
  ok("set_enabled", {{"rid", item}, {"enabled", false}});
  EXPECT_EQ(ok("is_enabled", {{"rid", item}}), false);

  EXPECT_EQ(ok("is_checked", {{"rid", check}}), false);
  ok("set_checked", {{"rid", check}, {"checked", true}});
  EXPECT_EQ(ok("is_checked", {{"rid", check}}), true);

  // Case does not matter on input; the text read back has the usual capitals.
  ok("set_accelerator", {{"rid", item}, {"accelerator", "ctrl+shift+o"}});
  EXPECT_EQ(main_->menu_bar->items()[0]->accelerator->text(), "Ctrl+Shift+O");
  // null removes the accelerator instead of failing as a wrong type.
  ok("set_accelerator", {{"rid", item}, {"accelerator", nullptr}});
  EXPECT_FALSE(main_->menu_bar->items()[0]->accelerator);

  // null takes the bar away.
  ok("set_as_window_menu", {{"rid", nullptr}});
  EXPECT_EQ(main_->menu_bar, nullptr);
  // set_as_app_menu gives every window the bar.
  auto& side = context_.add_window("side");
  // `side` is added before this call so that there are two windows to reach, and `main` has just
  // lost its bar, so a bar on either one must come from here.
  ok("set_as_app_menu", {{"rid", menu}});
  EXPECT_NE(main_->menu_bar, nullptr);
  EXPECT_NE(side.menu_bar, nullptr);
}

TEST_F(MenuFamilyTest, PopupGoesToTheNamedWindowInPhysicalPixels) {
  auto menu = make({{"kind", "menu"}});
  main_->scale_factor_ = 2.0;
  // The position is in logical pixels and is multiplied by the window's scale factor: 10.5 * 2.0 =
  // 21 and 20 * 2.0 = 40. The fraction shows that scaling comes before the conversion to whole
  // pixels.
  ok("popup", {{"rid", menu}, {"position", {{"x", 10.5}, {"y", 20}}}});
  ok("popup", {{"rid", menu}});
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(main_->popups.size(), 2u);
  EXPECT_EQ(main_->popups[0].second->x, 21);
  EXPECT_EQ(main_->popups[0].second->y, 40);
  EXPECT_FALSE(main_->popups[1].second);  // at the pointer
  // Without a `label` the popup goes to the calling window, as the two calls above did; an unknown
  // label is an error and does not fall back to the caller.
  EXPECT_EQ(error("popup", {{"rid", menu}, {"label", "elsewhere"}}),
            "window `elsewhere` not found");
  EXPECT_EQ(error("popup", {{"rid", menu}, {"position", {{"x", "1"}, {"y", 2}}}}),
            "invalid args `position` for command `popup`: expected {x, y} with numbers of logical "
            "pixels");
}

TEST_F(MenuFamilyTest, AnActivatedItemReachesThePageAsAMenuEvent) {
  // The page has to listen first, as the event is delivered by evaluating a script in it. Handler
  // 9 is just the number the page registers under.
  ASSERT_FALSE(
      call(context_, *events_, "listen", {{"event", "menu-event"}, {"handler", 9}}).is_error);
  activate(make({{"kind", "item"}, {"id", "open"}}));
  // Exactly one script: `listen` itself evaluated none, and the activation evaluated one.
  ASSERT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_NE(main_->page_->scripts[0].find(R"(event:"menu-event")"), std::string::npos);
  EXPECT_NE(main_->page_->scripts[0].find(R"(payload:{"id":"open"})"), std::string::npos);
  // An ordinary item only tells the page; it does nothing to the window.
  EXPECT_TRUE(main_->actions.empty());
}

// A check item flips its state when activated, the page hears of it with the new state in
// place, and a menu bar that holds it is drawn again so that its mark follows the model.
TEST_F(MenuFamilyTest, AnActivatedCheckItemFlipsItsStateAndRedrawsTheBarHoldingIt) {
  ASSERT_FALSE(
      call(context_, *events_, "listen", {{"event", "menu-event"}, {"handler", 9}}).is_error);
  auto wrap = make({{"kind", "check_item"}, {"id", "wrap"}, {"checked", true}});
  // The check item sits two levels below the bar (bar, view, wrap), so finding the bars that hold
  // it means looking into submenus.
  auto view = make({{"kind", "submenu"}, {"id", "view"}, {"items", wrap}});
  auto bar = make({{"kind", "menu"}, {"items", view}});
  auto other = make({{"kind", "menu"}});
  ok("set_as_window_menu", {{"rid", bar}});
  auto& side = context_.add_window("side");
  ok("set_as_window_menu", {{"rid", other}, {"label", "side"}});
  // Counts are taken after the setup, so that only the redraws caused by activations are compared.
  const int main_shows = main_->menu_bar_shows;
  const int side_shows = side.menu_bar_shows;

  // The item starts checked, so the first activation gives false and the second true. Two rounds
  // also prove that it flips and is not merely set.
  for (bool expected : {false, true}) {
    activate(wrap);
    EXPECT_EQ(ok("is_checked", {{"rid", wrap}}), expected);
  }
  // One redraw for each of the two activations.
  EXPECT_EQ(main_->menu_bar_shows, main_shows + 2);
  EXPECT_EQ(side.menu_bar_shows, side_shows);  // its bar does not hold the item
  ASSERT_EQ(main_->page_->scripts.size(), 2u);
  EXPECT_NE(main_->page_->scripts[1].find(R"(payload:{"id":"wrap"})"), std::string::npos);
}

// Predefined items act on the window they were activated in, through its primitives, and are
// not events to the page. The About box names the application by the title the window was
// built with, not the live title, which the page may have changed.
TEST_F(MenuFamilyTest, PredefinedItemsActOnTheirWindowAndAreNotEvents) {
  // The page is listening, so the empty script list checked at the end means that no event was
  // sent, not that nobody would have heard it.
  ASSERT_FALSE(
      call(context_, *events_, "listen", {{"event", "menu-event"}, {"handler", 9}}).is_error);
  auto& side = context_.add_window("side");
  // Neither live title equals the title in the settings, so "about Quillora" can only come from
  // the settings.
  main_->title_ = "Inbox (3) - a page's own title";
  side.title_ = "Side";
  struct Row {
    const char* predefined;
    std::vector<std::string> main_does;
    std::vector<std::string> side_does;
  };
  // The order matters for `fullscreen`: the first activation enters it and the second leaves it,
  // because the window keeps its state between rows. `quit` is the one row that reaches `side` as
  // well, since it closes both windows. `separator` does nothing.
  const Row rows[] = {
      {"separator", {}, {}},
      {"copy", {"edit copy"}, {}},
      {"cut", {"edit cut"}, {}},
      {"paste", {"edit paste"}, {}},
      {"select_all", {"edit select all"}, {}},
      {"undo", {"edit undo"}, {}},
      {"redo", {"edit redo"}, {}},
      {"minimize", {"minimize"}, {}},
      {"maximize", {"toggle maximize"}, {}},
      {"fullscreen", {"fullscreen"}, {}},
      {"fullscreen", {"leave fullscreen"}, {}},
      {"close_window", {"close"}, {}},
      {"quit", {"close"}, {"close"}},
      {"about", {"about Quillora"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.predefined);
    // Only the records are cleared; the state of the windows carries over to the next row.
    main_->actions.clear();
    side.actions.clear();
    activate(make({{"kind", "predefined"}, {"predefined", row.predefined}}));
    EXPECT_EQ(main_->actions, row.main_does);
    EXPECT_EQ(side.actions, row.side_does);
  }
  EXPECT_TRUE(main_->page_->scripts.empty());

  // A window made without settings of its own: its About box falls back to its live title.
  activate(make({{"kind", "predefined"}, {"predefined", "about"}}), side);
  EXPECT_EQ(side.actions.back(), "about Side");
}

TEST_F(MenuFamilyTest, MacosDesignationsAreNotSupportedHere) {
  auto submenu = make({{"kind", "submenu"}, {"text", "Help"}});
  auto item = make({{"kind", "item"}});
  EXPECT_EQ(error("set_as_help_menu_for_nsapp", {{"rid", submenu}}),
            "set_as_help_menu_for_nsapp: not supported on this platform");
  EXPECT_EQ(error("set_as_windows_menu_for_nsapp", {{"rid", submenu}}),
            "set_as_windows_menu_for_nsapp: not supported on this platform");
  // The kind of the resource is checked before the platform is, so a plain item gets the kind
  // error and not "not supported".
  EXPECT_EQ(error("set_as_help_menu_for_nsapp", {{"rid", item}}),
            "resource id " + std::to_string(item) + " is a menu item, not a submenu");
}

TEST_F(MenuFamilyTest, IconsAreImages) {
  // It holds no pixels and is not the image family's own type. It passes as an icon because its
  // kind_name() says "image", so no real image is needed here.
  struct NotAnImage final : families::Resource {
    std::string_view kind_name() const override { return "image"; }
  };
  auto image = context_.resources().add(std::make_shared<NotAnImage>(), "main");
  auto icon = make({{"kind", "icon_item"}, {"text", "Save"}, {"icon", image}});
  auto menu = make({{"kind", "menu"}});
  // null takes the icon away; the next call shows that one can be set again.
  ok("set_icon", {{"rid", icon}, {"icon", nullptr}});
  ok("set_icon", {{"rid", icon}, {"icon", image}});
  EXPECT_EQ(error("set_icon", {{"rid", icon}, {"icon", menu}}),
            "resource id " + std::to_string(menu) + " is a menu, not an image");
  // The image id is valid, so what is refused is giving an icon to an item of this kind.
  EXPECT_EQ(error("new", {{"kind", "item"}, {"icon", image}}),
            "invalid args `icon` for command `new`: only an icon item has an icon");
}

TEST_F(MenuFamilyTest, WrongKindsUnknownIdsAndBadArgumentsGetTheirTexts) {
  auto menu = make({{"kind", "menu"}});
  auto item = make({{"kind", "item"}});
  auto line = make({{"kind", "predefined"}, {"predefined", "separator"}});
  // Kind errors quote the resource id, which is known only once the resources are made, so the
  // rows build their texts from these strings.
  const std::string m = std::to_string(menu), i = std::to_string(item), l = std::to_string(line);
  struct Row {
    const char* operation;
    json args;
    std::string error;
  };
  // The rows share the three resources, and a refused call must change none of them: `insert`
  // still reports 0 items after the failed `append` rows. The order of checks shows too.
  // `set_checked` on a plain item complains about its kind although "yes" is also wrong, while
  // `set_enabled`, whose item is fine, complains about the value. "Ctrl+" has nothing after its
  // modifier, whereas "Ctrl+Shift" ends in a modifier, so each gets its own text.
  const Row rows[] = {
      {"new", json::object(),
       "invalid args `kind` for command `new`: command new missing required key kind"},
      {"new",
       {{"kind", "button"}},
       "invalid args `kind` for command `new`: unknown kind \"button\"; use one of menu, submenu, "
       "item, check_item, icon_item, predefined"},
      {"new",
       {{"kind", "predefined"}, {"predefined", "print"}},
       "invalid args `predefined` for command `new`: unknown predefined item \"print\"; use one "
       "of separator, copy, cut, paste, select_all, undo, redo, minimize, maximize, fullscreen, "
       "close_window, quit, about"},
      {"new",
       {{"kind", "item"}, {"checked", true}},
       "invalid args `checked` for command `new`: only a check item has a checked state"},
      {"new",
       {{"kind", "item"}, {"accelerator", "Ctrl+"}},
       "invalid args `accelerator` for command `new`: accelerator \"Ctrl+\" has no key after its "
       "modifiers; write the key + as Plus"},
      {"new",
       {{"kind", "submenu"}, {"accelerator", "Ctrl+K"}},
       "invalid args `accelerator` for command `new`: a submenu takes no accelerator"},
      {"text", {{"rid", 999999}}, "resource id 999999 not found"},
      {"text", {{"rid", menu}}, "resource id " + m + " is a menu, not a menu item"},
      {"is_checked", {{"rid", item}}, "resource id " + i + " is a menu item, not a check item"},
      {"set_icon",
       {{"rid", item}, {"icon", nullptr}},
       "resource id " + i + " is a menu item, not an icon item"},
      {"append",
       {{"rid", item}, {"items", {line}}},
       "resource id " + i + " is a menu item, not a menu"},
      {"append",
       {{"rid", menu}, {"items", {"x"}}},
       "invalid args `items` for command `append`: invalid type: string \"x\", expected a resource "
       "id or a list of resource ids"},
      {"append",
       {{"rid", menu}, {"items", {menu}}},
       "a menu cannot be placed inside another; use a submenu"},
      {"insert",
       {{"rid", menu}, {"items", {item}}, {"index", 5}},
       "index 5 is past the end of the menu (0 items)"},
      {"set_accelerator",
       {{"rid", item}, {"accelerator", "Ctrl+Shift"}},
       "invalid args `accelerator` for command `set_accelerator`: accelerator \"Ctrl+Shift\" ends "
       "with the modifier \"Shift\"; it needs a key"},
      {"set_accelerator",
       {{"rid", line}, {"accelerator", "Ctrl+K"}},
       "resource id " + l + " is a predefined item, which takes no accelerator"},
      {"set_as_window_menu", {{"rid", item}}, "resource id " + i + " is a menu item, not a menu"},
      {"set_as_window_menu", {{"rid", menu}, {"label", "nowhere"}}, "window `nowhere` not found"},
      {"set_checked",
       {{"rid", item}, {"checked", "yes"}},
       "resource id " + i + " is a menu item, not a check item"},
      {"set_enabled",
       {{"rid", item}, {"enabled", "yes"}},
       "invalid args `enabled` for command `set_enabled`: invalid type: string \"yes\", expected "
       "a boolean"},
  };
  for (const Row& row : rows) {
    // The operation and its arguments are printed on a mismatch, since every row fails at this
    // same line.
    EXPECT_EQ(error(row.operation, row.args), row.error) << row.operation << " " << row.args.dump();
  }
}

}  // namespace
}  // namespace quillora::shell
