// The event family: names, listeners per web view, targeted delivery and the script that
// carries an event into a page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "bridge/json_text.h"
#include "fakes.h"
#include "shell/families/event_hub.h"
#include "shell/families/families.h"

namespace quillora::shell {
namespace {

using nlohmann::json;
using testing::call;
using testing::FakeContext;

// The rule covers the whole name: one bad character anywhere, or no character at all, makes it
// invalid. "é" fails because only ASCII letters count.
TEST(EventName, AcceptsLettersDigitsAndFourMarks) {
  struct Row {
    const char* name;
    bool ok;
  };
  const Row rows[] = {
      {"saved", true}, {"file/drop:enter_2-b", true},
      {"A", true},     {"", false},
      {"a b", false},  {"a.b", false},
      {"é", false},    {"a\"b", false},
      {"a<b", false},  {"a\nb", false},
      {"*", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(families::is_event_name(row.name), row.ok) << row.name;
  }
}

// Listeners with no target, target "main" and target "side"; which hear which emission.
TEST(EventHub, TargetsNarrowWhatAListenerHears) {
  auto page = std::make_shared<testing::FakePage>("main");
  families::EventHub hub;
  auto any = hub.listen(page, "tick", std::nullopt, 10).value();
  auto main = hub.listen(page, "tick", "main", 11).value();
  auto side = hub.listen(page, "tick", "side", 12).value();
  // A listener for another event takes part in no row. If "tick" reached it, the count returned by
  // emit would be one too high.
  hub.listen(page, "other", std::nullopt, 13).value();

  struct Row {
    std::optional<std::string_view> target;
    std::set<families::ListenerId> heard;
  };
  // An emission without a target reaches all three listeners. One aimed at "main" reaches the
  // listener with that target and the one with none, so two. A listener without a target hears
  // even "nowhere", which no listener asked for.
  const Row rows[] = {
      {std::nullopt, {any, main, side}},
      {"main", {any, main}},
      {"side", {any, side}},
      {"nowhere", {any}},
  };
  for (const Row& row : rows) {
    // The page collects scripts from every emission, so each row starts with an empty list.
    page->scripts.clear();
    EXPECT_EQ(hub.emit("tick", "1", row.target), row.heard.size());
    std::set<families::ListenerId> heard;
    for (families::ListenerId id : {any, main, side}) {
      for (const auto& script : page->scripts) {
        // The commas on both sides keep id 1 from matching inside an id such as 12.
        if (script.find(",id:" + std::to_string(id) + ",") != std::string::npos) heard.insert(id);
      }
    }
    EXPECT_EQ(heard, row.heard) << (row.target ? *row.target : "everyone");
  }
}

TEST(EventHub, DeliveryScriptCallsTheHandlerWithEventIdAndPayload) {
  // The handler id 7 becomes the page global `_7`, while 3 is the listener's id, which the handler
  // receives in the event. The payload is already JSON text and goes in as it is. The typeof test
  // makes the script do nothing when the page has no such function.
  EXPECT_EQ(families::EventHub::delivery_script(7, "saved", 3, R"({"file":"a.txt"})"),
            "(function(){var f=window[\"_7\"];if(typeof f===\"function\")"
            "f({event:\"saved\",id:3,payload:{\"file\":\"a.txt\"}});})();");
}

// Text from a page that would end a script or a string literal early stays inside its literal.
TEST(EventHub, PagePayloadCannotChangeTheScript) {
  // The text tries three ways out: a closing script tag, the line separator U+2028, and a quote
  // followed by the brackets that would end the call. The escaping happens in to_json_text, since
  // delivery_script inserts the payload unchanged.
  std::string payload = bridge::to_json_text(json("</script><script>alert(1)</script>\u2028\"})"));
  std::string script = families::EventHub::delivery_script(1, "e", 1, payload);
  EXPECT_EQ(script.find("</"), std::string::npos);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_NE(script.find("\\u003c/script>"), std::string::npos);
  // The script ends with the page's own quote still escaped, then the quote that really closes the
  // literal, then the end of the call and of the function.
  EXPECT_TRUE(script.ends_with("\\\"})\"});})();"));
}

TEST(EventHub, ListenersOfAGoneWebviewAreDropped) {
  auto page = std::make_shared<testing::FakePage>("main");
  families::EventHub hub;
  hub.listen(page, "tick", std::nullopt, 1).value();
  // The test still holds the page, so it is this flag and not a released pointer that makes the
  // web view count as gone. The next emit delivers nothing and also removes the listener from the
  // hub.
  page->alive_ = false;
  EXPECT_EQ(hub.emit("tick", "null", std::nullopt), 0u);
  EXPECT_EQ(hub.listener_count(), 0u);
}

TEST(EventHub, AWebviewHasABoundedNumberOfListeners) {
  auto page = std::make_shared<testing::FakePage>("main");
  families::EventHub hub;
  // Every round uses the same event and handler, so repeated registrations count separately
  // towards the limit.
  for (std::size_t i = 0; i < families::kMaxListenersPerWebview; ++i) {
    ASSERT_TRUE(hub.listen(page, "tick", std::nullopt, 1));
  }
  auto refused = hub.listen(page, "tick", std::nullopt, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "this web view already has 4096 event listeners; remove some before adding more");
}

// Two windows and an event family on one context. Calls pass through that context, so a listener
// is tied to the page of the calling window and its deliveries can be read from that page's
// scripts. The window pointers are borrowed from the context. `family_` is declared after
// `context_` and so is destroyed first, while the context it was built on still exists.
class EventFamilyTest : public ::testing::Test {
 protected:
  EventFamilyTest() {
    main_ = &context_.add_window("main");
    side_ = &context_.add_window("side");
    family_ = make_event_family(context_);
  }

  // Registers a listener as the window named by `caller` and returns its id, which unlisten needs
  // later.
  families::ListenerId listen(const json& args, const std::string& caller = "main") {
    auto reply = call(context_, *family_, "listen", args, caller);
    EXPECT_FALSE(reply.is_error) << reply.error();
    return reply.value.get<families::ListenerId>();
  }

  FakeContext context_;
  testing::FakeWindow* main_;
  testing::FakeWindow* side_;
  std::unique_ptr<bridge::CommandFamily> family_;
};

TEST_F(EventFamilyTest, ListenEmitAndUnlistenRoundTrip) {
  auto id = listen({{"event", "saved"}, {"handler", 42}});
  // The braces {1, "two"} make a JSON array, because the first element is not a string and so
  // cannot be a key. It reaches the page as [1,"two"].
  auto emitted = call(context_, *family_, "emit", {{"event", "saved"}, {"payload", {1, "two"}}});
  EXPECT_TRUE(emitted.answered);
  EXPECT_EQ(emitted.value, nullptr);
  ASSERT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_EQ(main_->page_->scripts[0],
            families::EventHub::delivery_script(42, "saved", id, R"([1,"two"])"));

  EXPECT_EQ(call(context_, *family_, "unlisten", {{"event", "saved"}, {"id", id}}).value, nullptr);
  // The count stays at 1, which shows that the removed listener no longer hears the event.
  call(context_, *family_, "emit", {{"event", "saved"}});
  EXPECT_EQ(main_->page_->scripts.size(), 1u);
}

TEST_F(EventFamilyTest, EmitReachesEveryWebviewAndEmitToOnlyItsTarget) {
  listen({{"event", "saved"}, {"handler", 1}, {"target", "main"}}, "main");
  listen({{"event", "saved"}, {"handler", 2}, {"target", "side"}}, "side");
  // An emission without a target also reaches listeners that named one, so both pages get a
  // script.
  call(context_, *family_, "emit", {{"event", "saved"}});
  EXPECT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_EQ(side_->page_->scripts.size(), 1u);

  // Only the side page grows, from one script to two.
  call(context_, *family_, "emit_to", {{"target", "side"}, {"event", "saved"}});
  EXPECT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_EQ(side_->page_->scripts.size(), 2u);
  // An absent payload arrives as null.
  EXPECT_NE(side_->page_->scripts.back().find("payload:null"), std::string::npos);
}

TEST_F(EventFamilyTest, AWebviewCannotRemoveAnotherWebviewsListener) {
  auto id = listen({{"event", "saved"}, {"handler", 1}}, "main");
  // The id and the event are right but the caller is not. The reply is the same "not found" as for
  // an id that doesn't exist, and the emission below shows that the listener is still in place.
  auto reply = call(context_, *family_, "unlisten", {{"event", "saved"}, {"id", id}}, "side");
  EXPECT_EQ(reply.error(), "event listener " + std::to_string(id) +
                               " of event \"saved\" not found in this web view");
  call(context_, *family_, "emit", {{"event", "saved"}});
  EXPECT_EQ(main_->page_->scripts.size(), 1u);
}

TEST_F(EventFamilyTest, ListenersGoWithTheirDocumentAndWithTheirWindow) {
  listen({{"event", "saved"}, {"handler", 1}}, "main");
  listen({{"event", "saved"}, {"handler", 2}}, "side");
  // Handler ids belong to the document that registered them, so a new document in "main" must not
  // receive calls meant for the old one. The side listener is untouched.
  context_.replace_document("main");
  call(context_, *family_, "emit", {{"event", "saved"}});
  EXPECT_EQ(main_->page_->scripts.size(), 0u);
  EXPECT_EQ(side_->page_->scripts.size(), 1u);

  // Destroying the window frees it and leaves `side_` dangling, so the page is held separately to
  // be inspected afterwards. Its one script comes from the emission before the window went.
  auto side_page = side_->page_;
  context_.destroy_window("side");
  call(context_, *family_, "emit", {{"event", "saved"}});
  EXPECT_EQ(side_page->scripts.size(), 1u);
}

TEST_F(EventFamilyTest, ShellEventsReachListenersThroughTheHook) {
  listen({{"event", "file-drop"}, {"handler", 5}, {"target", "main"}});
  // This enters through the context's event hook and not through a page's command, with the
  // payload given as JSON text.
  context_.emit_event("file-drop", R"({"paths":["/tmp/a"]})", "main");
  ASSERT_EQ(main_->page_->scripts.size(), 1u);
  EXPECT_NE(main_->page_->scripts[0].find(R"(payload:{"paths":["/tmp/a"]})"), std::string::npos);
  // Text that is not JSON never becomes script text.
  context_.emit_event("file-drop", "alert(1)", "main");
  EXPECT_NE(main_->page_->scripts[1].find("payload:null"), std::string::npos);
}

TEST_F(EventFamilyTest, FileDragsReachTheWindowAsEvents) {
  // The order matters: in a new hub these four listeners get ids 1 to 4, and the expected texts
  // below contain those numbers.
  for (const char* event : {"drag-enter", "drag-over", "drag-drop", "drag-leave"}) {
    listen({{"event", event}, {"handler", 1}, {"target", "main"}}, "main");
  }
  // A listener for the same event in the other window, to catch a drop that is sent too widely.
  listen({{"event", "drag-drop"}, {"handler", 2}, {"target", "side"}}, "side");
  struct Row {
    DragEvent drag;
    std::string expected;
  };
  // Enter and drop carry paths and a position, over carries only the position, and leave carries
  // null. In the last row \xE9, \xFF, \xFE and the cut-off \xC3 each become one U+FFFD, four in
  // all, while the complete pair \xC3\xA9 is kept.
  const Row rows[] = {
      {{DragKind::kEnter, {"/tmp/a b.txt"}, {3, 4}},
       R"(event:"drag-enter",id:1,payload:{"paths":["/tmp/a b.txt"],"position":{"x":3,"y":4}})"},
      {{DragKind::kOver, {}, {5, 6}},
       R"(event:"drag-over",id:2,payload:{"position":{"x":5,"y":6}})"},
      {{DragKind::kDrop, {"/x"}, {7, 8}},
       R"(event:"drag-drop",id:3,payload:{"paths":["/x"],"position":{"x":7,"y":8}})"},
      {{DragKind::kLeave, {}, {}}, R"(event:"drag-leave",id:4,payload:null)"},
      // File names are bytes: those that are not UTF-8 arrive with U+FFFD for each bad
      // sequence, as a page's TextDecoder would show them.
      {{DragKind::kDrop, {"/tmp/caf\xE9 \xFF\xFE.txt", "/t/\xC3", "/ok/\xC3\xA9"}, {1, 2}},
       "event:\"drag-drop\",id:3,payload:{\"paths\":[\"/tmp/caf\xEF\xBF\xBD "
       "\xEF\xBF\xBD\xEF\xBF\xBD.txt\",\"/t/\xEF\xBF\xBD\",\"/ok/\xC3\xA9\"],"
       "\"position\":{\"x\":1,\"y\":2}}"},
  };
  for (const Row& row : rows) {
    main_->page_->scripts.clear();
    // Plays the part of the window system by calling the drag listener registered with the
    // context.
    context_.window_listeners_.drag(*main_, row.drag);
    ASSERT_EQ(main_->page_->scripts.size(), 1u);
    EXPECT_NE(main_->page_->scripts[0].find(row.expected), std::string::npos)
        << main_->page_->scripts[0];
  }
  EXPECT_TRUE(side_->page_->scripts.empty());  // sent to the window the files are over
}

TEST_F(EventFamilyTest, BadArgumentsGetTheirTexts) {
  const std::string rule = "use one or more letters, digits, '-', '/', ':' or '_'";
  struct Row {
    const char* operation;
    json args;
    std::string error;
  };
  // 4294967296 is one more than the largest 32-bit callback id. A target follows the same rule as
  // an event name, so "*" is no wildcard and is refused.
  const Row rows[] = {
      {"listen",
       {{"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen",
       {{"event", "a b"}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + rule},
      {"listen",
       {{"event", ""}, {"handler", 1}},
       "invalid args `event` for command `listen`: " + rule},
      {"listen",
       {{"event", "e"}, {"handler", 4294967296}},
       "invalid args `handler` for command `listen`: a handler is a callback id the page "
       "registered with registerCallback (0 to 4294967295)"},
      {"listen",
       {{"event", "e"}, {"handler", 1}, {"target", "*"}},
       "invalid args `target` for command `listen`: " + rule},
      {"listen",
       {{"event", "e"}, {"handler", 1}, {"target", 3}},
       "invalid args `target` for command `listen`: invalid type: integer `3`, expected a string"},
      {"unlisten",
       {{"event", "e"}, {"id", 99}},
       "event listener 99 of event \"e\" not found in this web view"},
      {"emit",
       {{"event", 5}},
       "invalid args `event` for command `emit`: invalid type: integer `5`, expected a borrowed "
       "string"},
      {"emit_to",
       {{"event", "e"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
      {"emit_to",
       {{"event", "e"}, {"target", "a;b"}},
       "invalid args `target` for command `emit_to`: " + rule},
  };
  for (const Row& row : rows) {
    auto reply = call(context_, *family_, row.operation, row.args);
    EXPECT_TRUE(reply.is_error) << row.operation << " " << row.args.dump();
    EXPECT_EQ(reply.error(), row.error) << row.operation << " " << row.args.dump();
  }
  // A body of raw bytes has no keys, so the first argument the command reads already fails.
  auto bytes = testing::call_with_bytes(context_, *family_, "emit");
  EXPECT_EQ(bytes.error(),
            "invalid args `event` for command `emit`: command emit expected a value for key event "
            "but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace quillora::shell
