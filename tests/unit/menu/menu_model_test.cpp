// The menu model: accelerators and the rules that keep menu trees finite and well-formed.
#include <gtest/gtest.h>

#include "shell/menu/menu_accelerator.h"
#include "shell/menu/menu_model.h"

namespace quillora::shell {
namespace {

using menu::MenuKind;
using menu::MenuNode;

// The canonical text puts modifiers in one fixed order however they were typed, so "Shift+Ctrl+k"
// becomes "Ctrl+Shift+K". Aliases collapse as well: CmdOrCtrl gives Ctrl while Cmd alone gives
// Super, and Return and Esc become Enter and Escape.
TEST(Accelerator, ParsesToCanonicalText) {
  struct Row {
    const char* text;
    const char* canonical;
  };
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
    auto parsed = menu::parse_accelerator(row.text);
    ASSERT_TRUE(parsed) << row.text << ": " << parsed.error();
    EXPECT_EQ(parsed->text(), row.canonical) << row.text;
  }
}

// A + separates the parts, which is why the key itself has to be written Plus. Parts before the
// last are judged as modifiers, so "K+Ctrl" fails on K and not on its ending. Function keys are
// bounded at both ends: F24 parses in the test above, F0 and F25 do not.
TEST(Accelerator, RefusesWhatIsNotOneKeyWithModifiers) {
  struct Row {
    const char* text;
    const char* error;
  };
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
    auto parsed = menu::parse_accelerator(row.text);
    ASSERT_FALSE(parsed) << row.text;
    EXPECT_EQ(parsed.error(), row.error);
  }
}

// A call places its whole list or nothing. Two rows put an acceptable item in front of the bad
// one, so an insert that checked and added one item at a time would leave that item behind and
// fail the last comparison.
TEST(MenuModel, InsertingChecksEverythingBeforeChangingAnything) {
  auto menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  auto file = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  auto recent = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  auto item = std::make_shared<MenuNode>(MenuKind::kItem);
  ASSERT_TRUE(menu::insert_items(*menu, 0, {file}));
  ASSERT_TRUE(menu::insert_items(*file, 0, {recent}));

  struct Row {
    MenuNode* into;
    std::size_t index;
    std::vector<std::shared_ptr<MenuNode>> items;
    const char* error;
  };
  auto other_menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  // The order of checks shows here. file already sits in menu, yet the expected error is about
  // nesting inside itself, so that check wins over the one for an existing parent. In the last row
  // recent has a parent too, but the target being a plain item is reported instead.
  const Row rows[] = {
      {recent.get(), 0, {item, file}, "a submenu cannot be placed inside itself"},
      {file.get(), 0, {file}, "a submenu cannot be placed inside itself"},
      {menu.get(), 0, {item, other_menu}, "a menu cannot be placed inside another; use a submenu"},
      {menu.get(), 2, {item}, "index 2 is past the end of the menu (1 items)"},
      {item.get(), 0, {recent}, "a menu item holds no items"},
  };
  for (const Row& row : rows) {
    // auto takes its own copy of the list, so the comparison below is with the state before the
    // call and not with the live list.
    auto before = row.into->items();
    auto done = menu::insert_items(*row.into, row.index, row.items);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), row.error);
    EXPECT_EQ(row.into->items(), before);
  }
}

using NodePtr = std::shared_ptr<MenuNode>;

NodePtr node(MenuKind kind) { return std::make_shared<MenuNode>(kind); }

// A submenu with `levels` levels below it: each level one submenu, the last one an item.
NodePtr chain(std::size_t levels) {
  // top stays at the root for the return value while at moves down one node per round. The root is
  // not counted in levels: chain(15) is 16 nodes in a line, and chain(0) is a bare submenu.
  NodePtr top = node(MenuKind::kSubmenu);
  NodePtr at = top;
  for (std::size_t level = 1; level <= levels; ++level) {
    NodePtr next = node(level == levels ? MenuKind::kItem : MenuKind::kSubmenu);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(menu::insert_items(*at, 0, {next}));
    at = next;
  }
  return top;
}

// A submenu holding `count` items.
NodePtr wide(std::size_t count) {
  NodePtr top = node(MenuKind::kSubmenu);
  std::vector<NodePtr> items;
  for (std::size_t i = 0; i < count; ++i) items.push_back(node(MenuKind::kItem));
  // The root does not count towards its own limit, so wide(1000) can still be built. Placing it in
  // a menu adds the submenu itself, which makes 1001.
  EXPECT_TRUE(menu::insert_items(*top, 0, items));
  return top;
}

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
  ASSERT_TRUE(menu::insert_items(*holder, 0, {placed}));
  // level_two is at level 2 under outer, so a chain placed in it has its top at level 3. chain(13)
  // then ends at 3 + 13 = 16 and fits, while chain(14) ends at 17.
  NodePtr level_two = node(MenuKind::kSubmenu);  // two levels down in its tree
  NodePtr outer = node(MenuKind::kMenu);
  NodePtr middle = node(MenuKind::kSubmenu);
  ASSERT_TRUE(menu::insert_items(*middle, 0, {level_two}));
  ASSERT_TRUE(menu::insert_items(*outer, 0, {middle}));
  // Used by two rows, and the refused one has to come first: it must leave half without a parent,
  // or the next row could not place it. The sums are 500 + 501 = 1001 and 500 + 500 = 1000, each
  // submenu counting as an item.
  NodePtr half = wide(499);
  // small is empty, but its tree already holds 902. wide(98) adds 99 and reaches 1001, wide(97)
  // adds 98 and reaches exactly 1000.
  NodePtr large = node(MenuKind::kMenu);  // 902 items: 900 in one submenu, and one empty
  NodePtr small = node(MenuKind::kSubmenu);
  ASSERT_TRUE(menu::insert_items(*large, 0, {wide(900), small}));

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
    const auto before = row.into->items();
    auto done = menu::insert_items(*row.into, 0, row.items);
    if (row.error.empty()) {
      EXPECT_TRUE(done) << done.error();
      // A successful insert must also set the back pointer of each item, since later inserts are
      // refused on the strength of it.
      for (const auto& each : row.items) EXPECT_EQ(each->parent(), row.into.get());
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), row.error);
      EXPECT_EQ(row.into->items(), before);
    }
  }
}

TEST(MenuModel, AnItemMovesOnceTakenOutOrWhenItsMenuIsGone) {
  NodePtr item = node(MenuKind::kItem);
  NodePtr first = node(MenuKind::kMenu);
  NodePtr second = node(MenuKind::kMenu);
  ASSERT_TRUE(menu::insert_items(*first, 0, {item}));
  // Removal has to clear the parent, or the item could never be placed again. Both ways of
  // removing, by node and by index, are followed by an insert elsewhere that proves it.
  ASSERT_TRUE(menu::remove_item(*first, *item));
  EXPECT_EQ(item->parent(), nullptr);
  ASSERT_TRUE(menu::insert_items(*second, 0, {item}));
  ASSERT_TRUE(menu::remove_item_at(*second, 0));
  ASSERT_TRUE(menu::insert_items(*first, 0, {item}));
  // This drops the last owner of first. The item survives through its own pointer, so the dying
  // menu must reset the item's parent rather than leave it dangling.
  first.reset();
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_TRUE(menu::insert_items(*second, 0, {item}));
}

// The attacks that froze or crashed the main thread: a submenu appended twice into the next,
// forty times over (2^40 paths), and nesting without end. Each is refused at once, and what
// was built stays cheap to search.
TEST(MenuModel, SharedAndEndlessNestingIsRefused) {
  NodePtr below = node(MenuKind::kSubmenu);
  for (std::size_t level = 1; level <= 40; ++level) {
    NodePtr above = node(MenuKind::kSubmenu);
    const auto first = menu::insert_items(*above, 0, {below});
    const auto again = menu::insert_items(*above, 0, {below});
    ASSERT_FALSE(again);
    // Up to level 16 the first insert succeeds and the second meets a node that has a parent. From
    // level 17 on the depth check refuses both, and the new submenu stays empty.
    if (level <= menu::kMaxMenuDepth) {
      ASSERT_TRUE(first) << level;
      EXPECT_EQ(again.error(), "the submenu is already in a menu; remove it from there first");
    } else {
      EXPECT_EQ(first.error(), "menus nest at most 16 levels deep");
      EXPECT_EQ(again.error(), "menus nest at most 16 levels deep");
    }
    EXPECT_EQ(above->items().size(), level <= menu::kMaxMenuDepth ? 1u : 0u);
    // After a refusal below is kept, so levels 17 to 40 all retry with the same 16-level tree.
    if (first) below = above;
  }
  EXPECT_EQ(below->find("nowhere"), nullptr);

  NodePtr top = node(MenuKind::kSubmenu);
  int refused = 0;
  for (int i = 0; i < 150000; ++i) {
    NodePtr outer = node(MenuKind::kSubmenu);
    if (menu::insert_items(*outer, 0, {top})) {
      top = outer;
    } else {
      ++refused;
    }
  }
  // The first 16 rounds each add a level. The other 149984 are refused, and their outer is thrown
  // away with top unchanged.
  EXPECT_EQ(refused, 150000 - 16);
  EXPECT_FALSE(top->find("nowhere"));
}

// Both items carry the id "x", which the model allows. inner is deeper but comes under the first
// item, so a search level by level would return later instead.
TEST(MenuModel, FindSearchesDepthFirstInItemOrder) {
  NodePtr menu = node(MenuKind::kMenu);
  NodePtr sub = node(MenuKind::kSubmenu);
  NodePtr inner = node(MenuKind::kItem);
  NodePtr later = node(MenuKind::kItem);
  inner->id = "x";
  later->id = "x";
  sub->id = "sub";
  ASSERT_TRUE(menu::insert_items(*sub, 0, {inner}));
  ASSERT_TRUE(menu::insert_items(*menu, 0, {sub, later}));
  EXPECT_EQ(menu->find("x"), inner);
  EXPECT_EQ(menu->find("sub"), sub);
  EXPECT_EQ(sub->find("sub"), nullptr);  // a node is not inside itself
  EXPECT_TRUE(menu->contains(*inner));
  EXPECT_FALSE(sub->contains(*later));
}

}  // namespace
}  // namespace quillora::shell
