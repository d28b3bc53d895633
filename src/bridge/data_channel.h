// DataChannel: replies waiting for the page to fetch them.
//
// On the message transport, object, array and bytes replies do not travel inside an evaluated
// script: the bridge stores them here and has the page fetch them with the data-channel fetch
// operation over the scheme transport. Each entry is taken once. Thread-safe: a lock guards the
// table, and ids come from an atomic counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "bridge/invocation.h"

namespace quillora::bridge {

class DataChannel {
 public:
  // Stores a success reply (JSON or bytes) and returns its fresh id.
  std::uint64_t store(BridgeReply reply);
  // Removes and returns the entry; nothing when there is none.
  std::optional<BridgeReply> take(std::uint64_t id);
  std::size_t size() const;

 private:
  std::atomic<std::uint64_t> next_id_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, BridgeReply> entries_;
};

// The family behind the data-channel fetch operation. Its one operation reads the id from the
// channel id header, and answers with the stored reply, "missing channel id header" or
// "data not found".
std::unique_ptr<CommandFamily> make_data_channel_family(std::shared_ptr<DataChannel> channel);

}  // namespace quillora::bridge
