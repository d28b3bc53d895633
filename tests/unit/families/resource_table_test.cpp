/*
 * Checks the table that hands out numeric ids for shared objects and remembers which window owns
 * each one. Entries are added under a window label, looked up by id and type, and released one at
 * a time or for a whole window. Failed lookups are compared with the full error text.
 */
#include "shell/families/resource_table.h"

#include <gtest/gtest.h>

namespace quillora::shell::families {
namespace {

// Stores a view, not a copy, so the text passed in has to outlive the object. The tests pass
// string literals, which do.
class Thing final : public Resource {
 public:
  explicit Thing(std::string_view kind) : kind_(kind) {}
  std::string_view kind_name() const override { return kind_; }

 private:
  std::string_view kind_;
};

// A second type, so that get<Other>() on a Thing finds the id but fails on the type.
class Other final : public Resource {
 public:
  std::string_view kind_name() const override { return "other"; }
};

TEST(ResourceTable, IdsAreNeverReusedSoAStaleIdOnlyMisses) {
  ResourceTable table;
  ResourceId first = table.add(std::make_shared<Thing>("menu"), "main");
  ASSERT_TRUE(table.close(first));
  // Added right after the close, when a table that recycled ids would hand the freed one out
  // again.
  ResourceId second = table.add(std::make_shared<Thing>("menu"), "main");
  EXPECT_NE(first, second);
  auto stale = table.find(first);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "resource id " + std::to_string(first) + " not found");
  auto again = table.close(first);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "resource id " + std::to_string(first) + " not found");
}

TEST(ResourceTable, GetNamesTheKindFoundAndTheKindWanted) {
  ResourceTable table;
  ResourceId menu = table.add(std::make_shared<Thing>("menu"), "main");
  ResourceId item = table.add(std::make_shared<Thing>("icon item"), "main");
  // The article follows the word after it, for the kind found and the kind wanted alike: "a menu,
  // not an image" here, "an icon item, not a menu" below.
  auto wrong = table.get<Other>(menu, "image");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "resource id " + std::to_string(menu) + " is a menu, not an image");
  auto wrong_item = table.get<Other>(item, "menu");
  ASSERT_FALSE(wrong_item);
  EXPECT_EQ(wrong_item.error(),
            "resource id " + std::to_string(item) + " is an icon item, not a menu");
  EXPECT_TRUE(table.get<Thing>(menu, "menu"));
}

TEST(ResourceTable, ClosingAWindowReleasesOnlyItsEntries) {
  ResourceTable table;
  auto kept_alive = std::make_shared<Thing>("image");
  ResourceId a = table.add(kept_alive, "main");
  ResourceId b = table.add(std::make_shared<Thing>("image"), "other");
  ResourceId c = table.add(std::make_shared<Thing>("image"), "main");
  // Entries a and c belong to "main", so two are released and b stays. The repeated call at the
  // end finds none and returns 0.
  EXPECT_EQ(table.close_owned_by("main"), 2u);
  EXPECT_FALSE(table.contains(a));
  EXPECT_TRUE(table.contains(b));
  EXPECT_FALSE(table.contains(c));
  // The page's handle is gone; a user holding the object keeps it.
  EXPECT_EQ(kept_alive.use_count(), 1);
  EXPECT_EQ(table.close_owned_by("main"), 0u);
}

}  // namespace
}  // namespace quillora::shell::families
