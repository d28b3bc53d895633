// The menu family: accelerators, the model's rules for nesting, and the operations as a page
// calls them, checked against what the windows were asked to show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes.h"
#include "shell/families/event_hub.h"
#include "shell/families/families.h"
#include "shell/families/menu_accelerator.h"
#include "shell/families/menu_model.h"
#include "shell/families/resource_table.h"

namespace quillora::shell {
namespace {

using families::MenuKind;
using families::MenuNode;
using nlohmann::json;
using testing::call;

// Canonical text has one spelling per key and a fixed order of modifiers, so \"Shift+Ctrl+k\" and
// \"CmdOrCtrl+Shift+K\" both come out as \"Ctrl+Shift+K\". On this platform CmdOrCtrl means Ctrl,
// while Cmd alone means Super.
TEST(Accelerator, ParsesToCanonicalText) {
  struct Row {
    const char* text;
    const char* canonical;
  };
  // The rows cover aliases (Option, Return, Esc), letter case, keys without a modifier, and
  // punctuation. The plus key is written Plus because + is the separator.
  const Row rows[] = {
      {"CmdOrCtrl+Shift+K", "Ctrl+Shift+K"},
      {"commandorcontrol+k", "Ctrl+K"},
      {"Shift+Ctrl+k", "Ctrl+Shift+K"},
      {"Alt+F4", "Alt+F4"},
      {"Option+Super+1", "Alt+Super+1"},
      {"Cmd+Space", "Super+Space"},
      {"Ctrl+Plus", "Ctrl+Plus"},
      {"Ctrl+-", "Ctrl+-"},
      {"Ctrl+/", "Ctrl+/"},
      {"F24", "F24"},
      {"Ctrl+PageDown", "Ctrl+PageDown"},
      {"Ctrl+Return", "Ctrl+Enter"},
      {"Esc", "Escape"},
  };
  for (const Row& row : rows) {
    auto parsed = families::parse_accelerator(row.text);
    // Has to be fatal: the next line reads the parsed value, which a refused text does not have.
    ASSERT_TRUE(parsed) << row.text << ": " << parsed.error();
    EXPECT_EQ(parsed->text(), row.canonical) << row.text;
  }
}

// Each refusal has its own text, since pages get it as part of their error message. Changing the
// wording in the parser means changing it here and in the argument table of the last test.
TEST(Accelerator, RefusesWhatIsNotOneKeyWithModifiers) {
  struct Row {
    const char* text;
    const char* error;
  };
  // \"Ctrl+\" and \"Ctrl++\" differ on purpose: the first only lacks its key at the end, while the
  // second has an empty part before the end as well. F24 passes in the table above and F25 fails
  // here, which fixes the upper edge of the function keys; F0 fixes the lower one.
  const Row rows[] = {
      {"", "an accelerator cannot be empty"},
      {"Ctrl+", "accelerator \"Ctrl+\" has no key after its modifiers; write the key + as Plus"},
      {"Ctrl++", "accelerator \"Ctrl++\" has an empty part; write the key + as Plus"},
      {"Ctrl+Shift", "accelerator \"Ctrl+Shift\" ends with the modifier \"Shift\"; it needs a key"},
      {"Hyper+K",
       "accelerator \"Hyper+K\": \"Hyper\" is not a modifier (Ctrl, Shift, Alt, Super, CmdOrCtrl)"},
      {"Ctrl+KK", "accelerator \"Ctrl+KK\": \"KK\" is not a key"},
      {"Ctrl+F25", "accelerator \"Ctrl+F25\": \"F25\" is not a key"},
      {"Ctrl+F0", "accelerator \"Ctrl+F0\": \"F0\" is not a key"},
      {"K+Ctrl",
       "accelerator \"K+Ctrl\": \"K\" is not a modifier (Ctrl, Shift, Alt, Super, "
       "CmdOrCtrl)"},
  };
  for (const Row& row : rows) {
    auto parsed = families::parse_accelerator(row.text);
    ASSERT_FALSE(parsed) << row.text;
    EXPECT_EQ(parsed.error(), row.error);
  }
}

// Builds menu > file > recent and then tries insertions that must all fail. Since a refusal leaves
// the nodes as they were, the rows can share them and do not depend on each other.
TEST(MenuModel, InsertingChecksEverythingBeforeChangingAnything) {
  auto menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  auto file = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  auto recent = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  auto item = std::make_shared<MenuNode>(MenuKind::kItem);
  ASSERT_TRUE(families::insert_items(*menu, 0, {file}));
  ASSERT_TRUE(families::insert_items(*file, 0, {recent}));

  struct Row {
    MenuNode* into;
    std::size_t index;
    std::vector<std::shared_ptr<MenuNode>> items;
    const char* error;
  };
  auto other_menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  // Two rows put a valid item ahead of the bad one, so an insertion that worked item by item would
  // leave the first behind. Placing file into recent would close a cycle, since recent is already
  // below file. The menu has one item, so index 1 would still append and 2 is the first index
  // refused.
  const Row rows[] = {
      {recent.get(), 0, {item, file}, "a submenu cannot be placed inside itself"},
      {file.get(), 0, {file}, "a submenu cannot be placed inside itself"},
      {menu.get(), 0, {item, other_menu}, "a menu cannot be placed inside another; use a submenu"},
      {menu.get(), 2, {item}, "index 2 is past the end of the menu (1 items)"},
      {item.get(), 0, {recent}, "a menu item holds no items"},
  };
  for (const Row& row : rows) {
    // This is a copy, not a reference, so it still shows the old contents after the call. The
    // comparison below is by pointer, so it also notices a swapped node.
    auto before = row.into->items();
    auto done = families::insert_items(*row.into, row.index, row.items);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), row.error);
    EXPECT_EQ(row.into->items(), before);
  }
}

using NodePtr = std::shared_ptr<MenuNode>;

NodePtr node(MenuKind kind) { return std::make_shared<MenuNode>(kind); }

// A submenu with `levels` levels below it: each level one submenu, the last one an item.
NodePtr chain(std::size_t levels) {
  NodePtr top = node(MenuKind::kSubmenu);
  NodePtr at = top;
  for (std::size_t level = 1; level <= levels; ++level) {
    // Only the last level is an item, because an item can hold nothing and would end the chain
    // early. With levels 0 the loop does not run and the result is a bare submenu.
    NodePtr next = node(level == levels ? MenuKind::kItem : MenuKind::kSubmenu);
    // Not ASSERT_TRUE, because the fatal assertions of GoogleTest only compile in functions that
    // return void.
    EXPECT_TRUE(families::insert_items(*at, 0, {next}));
    at = next;
  }
  return top;
}

// A submenu holding `count` items.
NodePtr wide(std::size_t count) {
  NodePtr top = node(MenuKind::kSubmenu);
  std::vector<NodePtr> items;
  // The submenu itself counts too once it is placed, so wide(999) adds 1000 items to a menu and
  // wide(1000) adds 1001.
  for (std::size_t i = 0; i < count; ++i) items.push_back(node(MenuKind::kItem));
  EXPECT_TRUE(families::insert_items(*top, 0, items));
  return top;
}

// Checks three rules at their edges: a node has one place at a time, a tree is at most 16 levels
// deep, and it holds at most 1000 items. Each limit is tried with the last accepted size and the
// first refused one.
TEST(MenuModel, TreesKeepTheirShapeAndLimits) {
  const std::string deep = "menus nest at most 16 levels deep";
  const std::string big = "a menu holds at most 1000 items, counting those of its submenus";
  struct Row {
    const char* what;
    NodePtr into;
    std::vector<NodePtr> items;
    std::string error;  // empty: accepted
  };
  NodePtr item = node(MenuKind::kItem);
  NodePtr placed = node(MenuKind::kCheckItem);
  NodePtr holder = node(MenuKind::kMenu);
  ASSERT_TRUE(families::insert_items(*holder, 0, {placed}));
  // It sits under middle, which sits under outer. The top of chain(13) lands on level 3 and its
  // last item on level 16, so it fits; chain(14) reaches level 17. Counting only from level_two
  // would accept both.
  NodePtr level_two = node(MenuKind::kSubmenu);  // two levels down in its tree
  NodePtr outer = node(MenuKind::kMenu);
  NodePtr middle = node(MenuKind::kSubmenu);
  ASSERT_TRUE(families::insert_items(*middle, 0, {level_two}));
  ASSERT_TRUE(families::insert_items(*outer, 0, {middle}));
  // Counts as 500 once placed: 499 items and the submenu. With wide(500), which counts as 501, the
  // total is 1001; with wide(499) it is exactly 1000.
  NodePtr half = wide(499);
  // The 902 are the 900 items, the submenu that holds them, and small. Adding wide(98) to small
  // brings 99 more and makes 1001, while wide(97) brings 98 and makes 1000.
  NodePtr large = node(MenuKind::kMenu);  // 902 items: 900 in one submenu, and one empty
  NodePtr small = node(MenuKind::kSubmenu);
  ASSERT_TRUE(families::insert_items(*large, 0, {wide(900), small}));

  // Order matters where rows share a node. The refused rows for half and small come before the
  // accepted ones, because an accepted insertion stays: half would then already have a parent, and
  // small's tree would already be full.
  const Row rows[] = {
      {"the same item twice in one call",
       node(MenuKind::kMenu),
       {item, item},
       "the menu item is already in a menu; remove it from there first"},
      {"an item that is in another menu",
       node(MenuKind::kMenu),
       {placed},
       "the check item is already in a menu; remove it from there first"},
      {"an item back into its own menu",
       holder,
       {placed},
       "the check item is already in a menu; remove it from there first"},
      {"16 levels", node(MenuKind::kMenu), {chain(15)}, ""},
      {"17 levels", node(MenuKind::kMenu), {chain(16)}, deep},
      {"16 levels below a node two levels down", level_two, {chain(13)}, ""},
      {"17 levels below a node two levels down", level_two, {chain(14)}, deep},
      {"1000 items", node(MenuKind::kMenu), {wide(999)}, ""},
      {"1001 items", node(MenuKind::kMenu), {wide(1000)}, big},
      {"1001 items in two submenus", node(MenuKind::kMenu), {half, wide(500)}, big},
      {"1000 items in two submenus", node(MenuKind::kMenu), {half, wide(499)}, ""},
      // The whole tree counts, not only the submenu that takes the items.
      {"1001 items in the tree of a submenu", small, {wide(98)}, big},
      {"1000 items in the tree of a submenu", small, {wide(97)}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Needed for the refused rows: with the same item given twice, the first of the pair must not
    // stay behind in the menu.
    const auto before = row.into->items();
    auto done = families::insert_items(*row.into, 0, row.items);
    if (row.error.empty()) {
      EXPECT_TRUE(done) << done.error();
      // Acceptance also has to set the link back to the container, which is what later refuses a
      // second placement.
      for (const auto& each : row.items) EXPECT_EQ(each->parent(), row.into.get());
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), row.error);
      EXPECT_EQ(row.into->items(), before);
    }
  }
}

// Goes through the three ways to free an item for a new place: removal by node, removal by index,
// and the end of the menu that held it. After each one the next insertion has to succeed.
TEST(MenuModel, AnItemMovesOnceTakenOutOrWhenItsMenuIsGone) {
  NodePtr item = node(MenuKind::kItem);
  NodePtr first = node(MenuKind::kMenu);
  NodePtr second = node(MenuKind::kMenu);
  ASSERT_TRUE(families::insert_items(*first, 0, {item}));
  ASSERT_TRUE(families::remove_item(*first, *item));
  EXPECT_EQ(item->parent(), nullptr);
  ASSERT_TRUE(families::insert_items(*second, 0, {item}));
  ASSERT_TRUE(families::remove_item_at(*second, 0));
  ASSERT_TRUE(families::insert_items(*first, 0, {item}));
  // Drops the last reference to the menu while the test still holds the item. The item must then
  // report no parent; a leftover link would point to a destroyed menu and block the insertion
  // below.
  first.reset();
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_TRUE(families::insert_items(*second, 0, {item}));
}

// The attacks that froze or crashed the main thread: a submenu appended twice into the next,
// forty times over (2^40 paths), and nesting without end. Each is refused at once, and what
// was built stays cheap to search.
TEST(MenuModel, SharedAndEndlessNestingIsRefused) {
  // At the start of a round, below has one level fewer under it than the round's number, so above
  // would get exactly that many. Round 16 is the last that fits.
  NodePtr below = node(MenuKind::kSubmenu);
  for (std::size_t level = 1; level <= 40; ++level) {
    NodePtr above = node(MenuKind::kSubmenu);
    const auto first = families::insert_items(*above, 0, {below});
    // Up to round 16 below already has a parent by now, so the second try fails for that reason.
    // From round 17 on the first try was refused and left no parent, so both tries fail on depth.
    const auto again = families::insert_items(*above, 0, {below});
    ASSERT_FALSE(again);
    if (level <= families::kMaxMenuDepth) {
      ASSERT_TRUE(first) << level;
      EXPECT_EQ(again.error(), "the submenu is already in a menu; remove it from there first");
    } else {
      EXPECT_EQ(first.error(), "menus nest at most 16 levels deep");
      EXPECT_EQ(again.error(), "menus nest at most 16 levels deep");
    }
    EXPECT_EQ(above->items().size(), level <= families::kMaxMenuDepth ? 1u : 0u);
    // Moves up only after a success. From round 17 on below stays the same full submenu, and the
    // empty one above it is dropped.
    if (first) below = above;
  }
  EXPECT_EQ(below->find("nowhere"), nullptr);

  // Wraps the tree from the outside again and again. The first 16 rounds succeed and the other
  // 149984 are refused, each having to stay cheap for the test to finish in reasonable time.
  NodePtr top = node(MenuKind::kSubmenu);
  int refused = 0;
  for (int i = 0; i < 150000; ++i) {
    NodePtr outer = node(MenuKind::kSubmenu);
    if (families::insert_items(*outer, 0, {top})) {
      top = outer;
    } else {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 150000 - 16);
  EXPECT_FALSE(top->find("nowhere"));
}

// The order matters because ids need not be unique: the search goes down into a submenu before it
// looks at the next sibling, and the first match wins.
TEST(MenuModel, FindSearchesDepthFirstInItemOrder) {
  NodePtr menu = node(MenuKind::kMenu);
  NodePtr sub = node(MenuKind::kSubmenu);
  NodePtr inner = node(MenuKind::kItem);
  NodePtr later = node(MenuKind::kItem);
  // Both items share the id on purpose. A search level by level would return later, which sits
  // directly in the menu, instead of inner.
  inner->id = "x";
  later->id = "x";
  sub->id = "sub";
  ASSERT_TRUE(families::insert_items(*sub, 0, {inner}));
  ASSERT_TRUE(families::insert_items(*menu, 0, {sub, later}));
  EXPECT_EQ(menu->find("x"), inner);
  EXPECT_EQ(menu->find("sub"), sub);
  EXPECT_EQ(sub->find("sub"), nullptr);  // a node is not inside itself
  EXPECT_TRUE(menu->contains(*inner));
  EXPECT_FALSE(sub->contains(*later));
}

// Sets up one context with a window and both families, and sends each operation through the same
// path as a page's call. The families are declared after the context, so they are destroyed before
// it.
class MenuFamilyTest : public ::testing::Test {
 protected:
  MenuFamilyTest() {
    // The window has to exist before the first operation, since \"main\" is the default caller and
    // operations without a label act on the caller's window. The context owns it; main_ only
    // points to it.
    main_ = &context_.add_window("main");
    events_ = make_event_family(context_);
    family_ = make_menu_family(context_);
  }

  json ok(std::string_view operation, const json& args) {
    auto reply = call(context_, *family_, operation, args);
    // These checks do not stop the test: the value is returned either way, and after an error it
    // is the error text.
    EXPECT_TRUE(reply.answered) << operation;
    EXPECT_FALSE(reply.is_error) << operation << ": " << reply.error();
    return reply.value;
  }
  std::string error(std::string_view operation, const json& args) {
    auto reply = call(context_, *family_, operation, args);
    EXPECT_TRUE(reply.is_error) << operation << " " << args.dump();
    // If the operation succeeds by mistake this gives \"(no error)\", so the comparison in the
    // test fails with a readable text instead of an exception.
    return reply.error();
  }
  // The answer to new is an object, and its rid is the handle that later operations take.
  std::uint64_t make(const json& args) { return ok("new", args)["rid"].get<std::uint64_t>(); }

  testing::EventContext context_;
  testing::MenuWindow* main_;
  std::unique_ptr<bridge::CommandFamily> events_;
  std::unique_ptr<bridge::CommandFamily> family_;
};

// Follows one submenu through append, prepend, insert and both kinds of removal, checking order
// and contents from the page's side.
TEST_F(MenuFamilyTest, BuildsAMenuAndListsFindsAndRemovesItsItems) {
  auto menu = make({{"kind", "menu"}, {"id", "bar"}});
  auto file = make({{"kind", "submenu"}, {"id", "file"}, {"text", "File"}});
  auto open =
      make({{"kind", "item"}, {"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}});
  auto wrap = make({{"kind", "check_item"}, {"id", "wrap"}, {"text", "Wrap"}, {"checked", true}});
  auto line = make({{"kind", "predefined"}, {"predefined", "separator"}});
  auto last_line = make({{"kind", "predefined"}, {"predefined", "separator"}});

  // A single id is accepted in place of a list, as here; the next line passes a list.
  ok("append", {{"rid", menu}, {"items", file}});
  ok("append", {{"rid", file}, {"items", {open, wrap}}});
  ok("prepend", {{"rid", file}, {"items", {line}}});
  // The submenu now holds line, open and wrap, so index 3 equals its size and the insertion
  // appends.
  ok("insert", {{"rid", file}, {"items", {last_line}}, {"index", 3}});

  // The list is in display order, and fields appear only for the kinds that have them, such as
  // checked for the check item. Both separators carry the id \"separator\" although none was
  // given, and open shows its accelerator in canonical form.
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
  // An id that is not found is a null answer and not an error.
  EXPECT_EQ(ok("get", {{"rid", menu}, {"id", "nothing"}}), nullptr);

  // Removal answers with the item taken out. Two items are left after the next line, open and
  // wrap.
  EXPECT_EQ(ok("remove_at", {{"rid", file}, {"index", 3}})["kind"], "predefined");
  ok("remove", {{"rid", file}, {"item", line}});
  EXPECT_EQ(ok("items", {{"rid", file}}).size(), 2u);
  EXPECT_EQ(error("remove", {{"rid", file}, {"item", line}}),
            "the predefined item is not in this submenu");
  // For a removal the index has to be below the size, so 2 is refused with two items, while an
  // insertion at 2 would append.
  EXPECT_EQ(error("remove_at", {{"rid", file}, {"index", 2}}),
            "index 2 is past the end of the submenu (2 items)");
}

// A default menu is built by the shell, so its items have no resource ids until a page asks for
// them. Listing gives them out on demand and has to remember them.
TEST_F(MenuFamilyTest, ItemsMadeByTheShellGetResourceIdsWhenListed) {
  auto menu = ok("create_default", json::object())["rid"].get<std::uint64_t>();
  auto submenus = ok("items", {{"rid", menu}});
  std::vector<std::string> ids;
  for (const auto& each : submenus) ids.push_back(each["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"file", "edit", "view", "window", "help"}));
  // The ids listed are usable, and listing again gives the same ones.
  auto edit = submenus[1]["rid"].get<std::uint64_t>();
  // A new id for every listing would break a page that kept the first one, and would add a
  // resource each time.
  EXPECT_EQ(ok("items", {{"rid", menu}})[1]["rid"], edit);
  EXPECT_EQ(ok("items", {{"rid", edit}})[0]["text"], "Undo");
  // Released, an item gets a fresh id the next time it is listed: a stale id never comes back.
  ASSERT_TRUE(context_.resources().close(edit));
  auto again = ok("items", {{"rid", menu}})[1]["rid"].get<std::uint64_t>();
  EXPECT_NE(again, edit);
  EXPECT_EQ(error("text", {{"rid", edit}}), "resource id " + std::to_string(edit) + " not found");
}

// The bar holds the same nodes that the operations change, so each change is checked twice:
// through the getter and through what the window was given.
TEST_F(MenuFamilyTest, StateRoundTripsAndShowsOnTheMenuBar) {
  auto menu = make({{"kind", "menu"}});
  auto item = make({{"kind", "item"}, {"text", "Open"}});
  auto check = make({{"kind", "check_item"}, {"text", "Wrap"}});
  ok("append", {{"rid", menu}, {"items", {item, check}}});
  // Without a label the operation applies to the window of the calling page, here main.
  ok("set_as_window_menu", {{"rid", menu}});
  ASSERT_NE(main_->menu_bar, nullptr);
  // This count is the base for the one after set_text: a change to an item of a shown menu has to
  // show the bar once more.
  EXPECT_EQ(main_->menu_bar_shows, 1);

  ok("set_text", {{"rid", item}, {"text", "Open…"}});
  EXPECT_EQ(ok("text", {{"rid", item}}), "Open…");
  EXPECT_EQ(main_->menu_bar->items()[0]->text, "Open…");
  EXPECT_EQ(main_->menu_bar_shows, 2);  // shown again with the change

  EXPECT_EQ(ok("is_enabled", {{"rid", item}}), true);
  ok("set_enabled", {{"rid", item}, {"enabled", false}});
  EXPECT_EQ(ok("is_enabled", {{"rid", item}}), false);

  EXPECT_EQ(ok("is_checked", {{"rid", check}}), false);
  ok("set_checked", {{"rid", check}, {"checked", true}});
  EXPECT_EQ(ok("is_checked", {{"rid", check}}), true);

  ok("set_accelerator", {{"rid", item}, {"accelerator", "ctrl+shift+o"}});
  // The text is parsed before it is stored, so the lower case input comes back in canonical form.
  // A null argument then clears the accelerator instead of failing to parse.
  EXPECT_EQ(main_->menu_bar->items()[0]->accelerator->text(), "Ctrl+Shift+O");
  ok("set_accelerator", {{"rid", item}, {"accelerator", nullptr}});
  EXPECT_FALSE(main_->menu_bar->items()[0]->accelerator);

  // null takes the bar away.
  ok("set_as_window_menu", {{"rid", nullptr}});
  EXPECT_EQ(main_->menu_bar, nullptr);
  // set_as_app_menu gives every window the bar.
  auto& side = context_.add_window("side");
  ok("set_as_app_menu", {{"rid", menu}});
  EXPECT_NE(main_->menu_bar, nullptr);
  EXPECT_NE(side.menu_bar, nullptr);
}

// Pages give logical pixels and windows take physical ones, so the family multiplies by the
// window's scale: at 2.0, 10.5 becomes 21 and 20 becomes 40. The half pixel shows that scaling
// happens before any rounding, which would give 20 or 22.
TEST_F(MenuFamilyTest, PopupGoesToTheNamedWindowInPhysicalPixels) {
  auto menu = make({{"kind", "menu"}});
  main_->scale_ = 2.0;
  ok("popup", {{"rid", menu}, {"position", {{"x", 10.5}, {"y", 20}}}});
  ok("popup", {{"rid", menu}});
  ASSERT_EQ(main_->popups.size(), 2u);
  EXPECT_EQ(main_->popups[0].second->x, 21);
  EXPECT_EQ(main_->popups[0].second->y, 40);
  EXPECT_FALSE(main_->popups[1].second);  // at the pointer
  EXPECT_EQ(error("popup", {{"rid", menu}, {"label", "elsewhere"}}),
            "window `elsewhere` not found");
  // A number written as a string is refused and not converted, so x \"1\" fails although y is
  // valid.
  EXPECT_EQ(error("popup", {{"rid", menu}, {"position", {{"x", "1"}, {"y", 2}}}}),
            "invalid args `position` for command `popup`: expected {x, y} with numbers of logical "
            "pixels");
}

// Joins both families: the menu family hears of the activation as a window listener and emits an
// event, and the event family delivers it to the page as a script.
TEST_F(MenuFamilyTest, AnActivatedItemReachesThePageAsAMenuEvent) {
  // Sent to the event family directly, since the fixture's ok always calls the menu family.
  // Without this listener no script would be expected.
  ASSERT_FALSE(
      call(context_, *events_, "listen", {{"event", "menu-event"}, {"handler", 9}}).is_error);
  // Stands in for a click by telling the listeners what a native window would report.
  context_.window_listeners_.menu_activated(*main_, "open");
  // Exactly one script: listening itself evaluates none, and the activation is delivered once. The
  // checks below look only at the event name and the payload, so the rest of the script may
  // change.
  ASSERT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_NE(main_->page_->scripts[0].find(R"(event:"menu-event")"), std::string::npos);
  EXPECT_NE(main_->page_->scripts[0].find(R"(payload:{"id":"open"})"), std::string::npos);
}

// The resource is looked up and its kind checked before the platform refusal, so a plain item gets
// the kind error even though the operation could not succeed here anyway.
TEST_F(MenuFamilyTest, MacosDesignationsAreNotSupportedHere) {
  auto submenu = make({{"kind", "submenu"}, {"text", "Help"}});
  auto item = make({{"kind", "item"}});
  EXPECT_EQ(error("set_as_help_menu_for_nsapp", {{"rid", submenu}}),
            "set_as_help_menu_for_nsapp: not supported on this platform");
  EXPECT_EQ(error("set_as_windows_menu_for_nsapp", {{"rid", submenu}}),
            "set_as_windows_menu_for_nsapp: not supported on this platform");
  EXPECT_EQ(error("set_as_help_menu_for_nsapp", {{"rid", item}}),
            "resource id " + std::to_string(item) + " is a menu item, not a submenu");
}

// An icon is given as the resource id of an image, and null takes it away. Any other kind of
// resource is refused by name.
TEST_F(MenuFamilyTest, IconsAreImages) {
  // A type the menu family cannot know, which is accepted all the same. The check therefore rests
  // on kind_name and not on a C++ type.
  struct NotAnImage final : families::Resource {
    std::string_view kind_name() const override { return "image"; }
  };
  // Goes into the context's table directly, because the menu family has no operation that makes
  // images.
  auto image = context_.resources().add(std::make_shared<NotAnImage>(), "main");
  auto icon = make({{"kind", "icon_item"}, {"text", "Save"}, {"icon", image}});
  auto menu = make({{"kind", "menu"}});
  ok("set_icon", {{"rid", icon}, {"icon", nullptr}});
  ok("set_icon", {{"rid", icon}, {"icon", image}});
  EXPECT_EQ(error("set_icon", {{"rid", icon}, {"icon", menu}}),
            "resource id " + std::to_string(menu) + " is a menu, not an image");
  // A valid image does not help: the kind of the new item decides whether the argument is allowed.
  EXPECT_EQ(error("new", {{"kind", "item"}, {"icon", image}}),
            "invalid args `icon` for command `new`: only an icon item has an icon");
}

// Pins the exact texts a page receives. Errors about an argument name the argument and the
// command, while errors about a resource or the menu's structure stand alone.
TEST_F(MenuFamilyTest, WrongKindsUnknownIdsAndBadArgumentsGetTheirTexts) {
  auto menu = make({{"kind", "menu"}});
  auto item = make({{"kind", "item"}});
  auto line = make({{"kind", "predefined"}, {"predefined", "separator"}});
  // Ids are given out at run time, so the expected texts are put together from them.
  const std::string m = std::to_string(menu), i = std::to_string(item), l = std::to_string(line);
  struct Row {
    const char* operation;
    json args;
    std::string error;
  };
  // Every row is refused, so the three resources stay as they were made; that is why the insert
  // row can count on 0 items. Some rows show which check comes first: set_checked with \"yes\" on
  // a plain item reports the wrong kind, while set_enabled, which fits that item, gets as far as
  // the wrong type of value. A menu appended to itself gets the text about menus inside menus, not
  // the one about cycles.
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
    // Not fatal, so one wrong text does not hide the rows after it; the operation and its
    // arguments tell which row failed.
    EXPECT_EQ(error(row.operation, row.args), row.error) << row.operation << " " << row.args.dump();
  }
}

}  // namespace
}  // namespace quillora::shell
