/*
 * Checks the family that dispatches commands by looking up their name in a table of operations.
 * The fixture builds one with several operations wrapped in synchronous(), whose returned answer
 * is sent for them, and one that takes the invocation and answers for itself. The tests then
 * compare what reaches the caller: JSON, raw bytes, an error, a late reply or no reply at all.
 */
#include "shell/families/table_family.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace quillora::shell::testing {
namespace {

using bridge::BridgeReply;
using bridge::Invocation;
using families::Answer;
using families::synchronous;
using families::TableFamily;
using nlohmann::json;

// A family with an operation of each shape: synchronous ones returning a value, bytes or an
// error, and an asynchronous one that keeps its reply slot for the test to answer later.
class TableFamilyTest : public ::testing::Test {
 protected:
  // Filled by the "later" operation and read by the asynchronous test. It is empty until that
  // operation runs.
  bridge::Responder kept;
  TableFamily family{"sample",
                     std::vector<std::pair<std::string_view, TableFamily::Operation>>{
                         {"value", synchronous([](const Invocation&) -> Answer {
                            return BridgeReply::ok(json{{"a", 1}, {"b", {true, nullptr}}});
                          })},
                         {"bytes", synchronous([](const Invocation&) -> Answer {
                            return BridgeReply::ok_bytes({0, 255});
                          })},
                         {"fails", synchronous([](const Invocation&) -> Answer {
                            // Holds a quote, a backslash and a line break, the characters that
                            // JSON has to escape, so a missing or doubled escape would show up in
                            // the comparison.
                            return make_error("window `a\"b\\c\n` not found");
                          })},
                         {"echo", synchronous([](const Invocation& invocation) -> Answer {
                            return BridgeReply::ok(invocation.request.command_name());
                          })},
                         {"later", [this](Invocation& invocation) { kept = invocation.responder; }},
                     }};
};

TEST_F(TableFamilyTest, ASynchronousAnswerIsSentAsItWasReturned) {
  struct Case {
    std::string operation;
    bool is_error;
    json value;
  };
  const std::vector<Case> cases = {
      {"value", false, {{"a", 1}, {"b", {true, nullptr}}}},
      // The error text reaches the page byte for byte, as a JSON string.
      {"fails", true, "window `a\"b\\c\n` not found"},
      {"echo", false, "echo"},
  };
  for (const auto& c : cases) {
    Reply reply = call(family, c.operation, json::object());
    ASSERT_TRUE(reply.handled && reply.answered) << c.operation;
    EXPECT_EQ(reply.is_error, c.is_error) << c.operation;
    EXPECT_FALSE(reply.is_bytes) << c.operation;
    EXPECT_EQ(reply.value, c.value) << c.operation;
  }
  // Tested apart from the table because the result arrives in a different field of Reply. The
  // bytes 0 and 255 would not survive being treated as text.
  Reply bytes = call(family, "bytes", json::object());
  ASSERT_TRUE(bytes.answered);
  EXPECT_TRUE(bytes.is_bytes);
  EXPECT_FALSE(bytes.is_error);
  EXPECT_EQ(bytes.bytes, (bridge::Bytes{0, 255}));
}

TEST_F(TableFamilyTest, AnAsynchronousOperationAnswersThroughTheSlotItKept) {
  Reply reply = call(family, "later", json::object());
  EXPECT_TRUE(reply.handled);
  EXPECT_FALSE(reply.answered);  // the family did not answer for it
  ASSERT_NE(kept, nullptr);
  // A slot takes one reply. The first is accepted after the operation has long returned, and the
  // second is refused with false.
  EXPECT_TRUE(kept->reply(BridgeReply::ok(nullptr)));
  EXPECT_FALSE(kept->reply(BridgeReply::ok(nullptr)));
}

TEST_F(TableFamilyTest, ListsItsOperationsAndLeavesUnknownOnesUnanswered) {
  // Names come back in the order of the table, not sorted.
  EXPECT_EQ(family.operations(),
            (std::vector<std::string_view>{"value", "bytes", "fails", "echo", "later"}));
  // An unknown name is left unhandled instead of being answered with an error, so the caller can
  // tell the two apart.
  Reply reply = call(family, "missing", json::object());
  EXPECT_FALSE(reply.handled);
  EXPECT_FALSE(reply.answered);
}

}  // namespace
}  // namespace quillora::shell::testing
