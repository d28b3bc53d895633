/*
 * Checks the window commands against fake windows and monitors. The fixture sets up a "main"
 * window with default state and an "other" window that differs in title, size, theme and focus, so
 * an answer about the wrong window is noticed. Calls come from "main" unless a test names another
 * caller, and a label argument picks a different target. Some tests change the fakes after the
 * family was made and expect the next call to see it.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

class WindowFamily : public ::testing::Test {
 protected:
  // Runs after the members below are initialised, so the family already exists when "other" is
  // added. It therefore has to look windows up at each call and not when it is created.
  WindowFamily() {
    FakeWindow& other = context.add_window("other");
    other.title_ = "Other";
    other.inner_size_ = {300, 200};
    other.dark_ = true;
    other.flags_["focused"] = true;
    // Only "main" is given a monitor; "other" keeps none, which is how the null answer of
    // current_monitor is reached.
    main.monitor_ = Monitor{"DP-1", {0, 0}, {1920, 1080}, 1.0};
    context.backend_.monitors_ = {Monitor{"DP-1", {0, 0}, {1920, 1080}, 1.0},
                                  Monitor{"HDMI-1", {1920, 0}, {2560, 1440}, 2.0}};
  }

  FakeContext context;
  // Declaration order matters here: the context must exist before a window can be added to it or
  // the family made from it.
  FakeWindow& main = context.add_window("main");
  std::unique_ptr<bridge::CommandFamily> family = make_window_family(context);
};

// The JSON form of the first fake monitor. It repeats the numbers set in the fixture, so the two
// have to change together.
const json kDp1 = {{"name", "DP-1"},
                   {"size", {{"width", 1920}, {"height", 1080}}},
                   {"position", {{"x", 0}, {"y", 0}}},
                   {"scaleFactor", 1.0}};
const json kHdmi1 = {{"name", "HDMI-1"},
                     {"size", {{"width", 2560}, {"height", 1440}}},
                     {"position", {{"x", 1920}, {"y", 0}}},
                     {"scaleFactor", 2.0}};

TEST_F(WindowFamily, WindowQueriesAnswerForTheCallerOrTheNamedWindow) {
  struct Case {
    std::string operation;
    json args;
    json expected;
  };
  // A null label means the same as none, so it answers for the caller. The defaults of the fake
  // window set inner and outer values apart, 600 against 630 in height and 40 against 10 in y, so
  // mixing up the two would fail. A window on no monitor answers null, not an error.
  const std::vector<Case> cases = {
      {"title", json::object(), "Quillora"},
      {"title", {{"label", "other"}}, "Other"},
      {"title", {{"label", nullptr}}, "Quillora"},
      {"inner_size", json::object(), {{"width", 800}, {"height", 600}}},
      {"inner_size", {{"label", "other"}}, {{"width", 300}, {"height", 200}}},
      {"outer_size", json::object(), {{"width", 800}, {"height", 630}}},
      {"inner_position", json::object(), {{"x", 10}, {"y", 40}}},
      {"outer_position", json::object(), {{"x", 10}, {"y", 10}}},
      {"scale_factor", json::object(), 1.0},
      {"theme", json::object(), "light"},
      {"theme", {{"label", "other"}}, "dark"},
      {"current_monitor", json::object(), kDp1},
      {"current_monitor", {{"label", "other"}}, nullptr},
      {"is_focused", json::object(), false},
      {"is_focused", {{"label", "other"}}, true},
      {"is_closable", json::object(), true},
      {"is_decorated", json::object(), true},
      {"is_enabled", json::object(), true},
      {"is_fullscreen", json::object(), false},
      {"is_maximizable", json::object(), true},
      {"is_maximized", json::object(), false},
      {"is_minimizable", json::object(), true},
      {"is_minimized", json::object(), false},
      {"is_resizable", json::object(), true},
      {"is_visible", json::object(), true},
  };
  for (const auto& c : cases) {
    Reply reply = call(*family, c.operation, c.args);
    ASSERT_TRUE(reply.answered) << c.operation;
    EXPECT_FALSE(reply.is_error) << c.operation << ": " << reply.error();
    EXPECT_EQ(reply.value, c.expected) << c.operation << " " << c.args.dump();
  }
  // Called from the other window, an operation is about that window.
  EXPECT_EQ(call(*family, "title", {}, "other").value, "Other");
}

TEST_F(WindowFamily, DesktopQueries) {
  EXPECT_EQ(call(*family, "available_monitors", {}).value, json::array({kDp1, kHdmi1}));
  EXPECT_EQ(call(*family, "primary_monitor", {}).value, kDp1);
  EXPECT_EQ(call(*family, "cursor_position", {}).value, json({{"x", 12}, {"y", 34}}));
  EXPECT_EQ(call(*family, "get_all_windows", {}).value, json::array({"main", "other"}));
  // The second monitor covers x from 1920 up to 4480, so 2000 falls on it. Fractions such as 10.7
  // are accepted.
  EXPECT_EQ(call(*family, "monitor_from_point", {{"x", 2000}, {"y", 10.7}}).value, kHdmi1);
  // Cutting -0.5 towards zero would give 0, which lies on the first monitor. The null answer shows
  // that the point is kept to the left of the desktop.
  EXPECT_EQ(call(*family, "monitor_from_point", {{"x", -0.5}, {"y", 0}}).value, nullptr);
  // With no monitors the list is an empty array and the primary one is null; neither is an error.
  context.backend_.monitors_.clear();
  EXPECT_EQ(call(*family, "available_monitors", {}).value, json::array());
  EXPECT_EQ(call(*family, "primary_monitor", {}).value, nullptr);
}

TEST_F(WindowFamily, BadLabelsAndCoordinatesGetClearErrors) {
  struct Case {
    std::string operation;
    json args;
    std::string error;
  };
  // Labels are compared with case, so "Main" is not "main". A number sent as text is refused, not
  // converted. 1e300 is a valid double but doesn't fit a 32-bit coordinate, so it has to be
  // refused before the conversion, where it would overflow.
  const std::vector<Case> cases = {
      {"title", {{"label", "nope"}}, "window `nope` not found"},
      {"title", {{"label", "Main"}}, "window `Main` not found"},
      {"internal_toggle_maximize", {{"label", "nope"}}, "window `nope` not found"},
      {"inner_size",
       {{"label", 1}},
       "invalid args `label` for command `inner_size`: invalid type: integer `1`, expected a "
       "string"},
      {"monitor_from_point",
       {{"x", 1}},
       "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
       "required key y"},
      {"monitor_from_point",
       {{"x", "1"}, {"y", 1}},
       "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected "
       "f64"},
      {"monitor_from_point",
       {{"x", 1e300}, {"y", 1}},
       "invalid args `x` for command `monitor_from_point`: invalid value: floating point "
       "`1e+300`, expected a coordinate between -2147483648 and 2147483647"},
  };
  for (const auto& c : cases) {
    Reply reply = call(*family, c.operation, c.args);
    // Without an error there is no text to compare, so the test ends here and names the case.
    ASSERT_TRUE(reply.is_error) << c.operation << " " << c.args.dump();
    EXPECT_EQ(reply.error(), c.error);
  }
  // A page whose window is already gone gets the same answer.
  EXPECT_EQ(call(*family, "title", {}, "gone").error(), "window `gone` not found");
}

TEST_F(WindowFamily, ToggleMaximizeFlipsTheStateUnlessTheWindowCannotMaximize) {
  // The command answers null whether or not it changed anything, so the state is read back through
  // is_maximized after each call.
  EXPECT_EQ(call(*family, "internal_toggle_maximize", {}).value, nullptr);
  EXPECT_EQ(call(*family, "is_maximized", {}).value, true);
  call(*family, "internal_toggle_maximize", {});
  EXPECT_EQ(call(*family, "is_maximized", {}).value, false);

  // With the flag off the toggle does nothing to a window that isn't maximized, and still reports
  // success.
  main.flags_["maximizable"] = false;
  EXPECT_EQ(call(*family, "internal_toggle_maximize", {}).value, nullptr);
  EXPECT_EQ(call(*family, "is_maximized", {}).value, false);
  // A maximized window can always be restored.
  main.flags_["maximized"] = true;
  // The maximizable flag is still false here: it blocks maximizing but not the way back.
  call(*family, "internal_toggle_maximize", {});
  EXPECT_EQ(call(*family, "is_maximized", {}).value, false);
}

TEST_F(WindowFamily, OperationsOutsideTheFamilyAreNotRecognised) {
  // These are names the family must leave alone, among them ones that would change, close or
  // create a window. The empty name must not match an entry either.
  for (const char* operation : {"set_title", "close", "start_dragging", "create", ""}) {
    EXPECT_FALSE(call(*family, operation, {}).handled) << operation;
  }
}

}  // namespace
}  // namespace quillora::shell::testing
