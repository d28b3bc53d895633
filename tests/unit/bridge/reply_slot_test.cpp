// The one-shot reply slot: answered at most once, even when threads race to answer it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bridge/request.h"

namespace quillora::bridge {
namespace {

TEST(ReplySlot, FirstAnswerWinsAcrossThreads) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> delivered{0};
    std::atomic<int> accepted{0};
    ReplySlot slot([&](BridgeReply) { delivered.fetch_add(1); });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        if (slot.reply(BridgeReply::error("answer " + std::to_string(i)))) accepted.fetch_add(1);
      });
    }
    go.store(true);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_EQ(accepted.load(), 1);
    EXPECT_TRUE(slot.answered());
  }
}

TEST(ReplySlot, LaterAnswersAreDropped) {
  std::vector<std::string> seen;
  ReplySlot slot([&](BridgeReply reply) { seen.push_back(reply.json_text()); });
  EXPECT_FALSE(slot.answered());
  EXPECT_TRUE(slot.reply(BridgeReply::ok_json("1")));
  EXPECT_FALSE(slot.reply(BridgeReply::ok_json("2")));
  EXPECT_FALSE(slot.reply(BridgeReply::error("3")));
  EXPECT_EQ(seen, std::vector<std::string>{"1"});
}

TEST(ReplySlot, DeliveryMayAnswerAgainWithoutDeadlock) {
  // A delivery that re-enters its own slot (as a command might through a callback) is not run
  // under the slot's lock, so it neither deadlocks nor answers twice.
  int delivered = 0;
  std::shared_ptr<ReplySlot> slot;
  slot = std::make_shared<ReplySlot>([&](BridgeReply) {
    ++delivered;
    EXPECT_FALSE(slot->reply(BridgeReply::ok_json("again")));
  });
  EXPECT_TRUE(slot->reply(BridgeReply::ok_json("first")));
  EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace quillora::bridge
