// DataChannel: replies waiting for the page to fetch them.
//
// On the message transport, object, array and bytes replies do not travel inside an evaluated
// script: the bridge stores them here and has the page fetch them with the data-channel fetch
// operation over the scheme transport. Each entry is taken once, and only by a document of the
// web view and origin whose call made it: the fetch is open to every page, and ids are counted,
// so a page shown later in the web view could otherwise take a reply meant for its predecessor.
// Thread-safe: a lock guards the table, and ids come from an atomic counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridge/invocation.h"

namespace quillora::bridge {

class DataChannel {
 public:
  // Stores a success reply (JSON or bytes) for `owner` (see data_owner) and returns its fresh id.
  std::uint64_t store(BridgeReply reply, std::string owner);
  // Removes and returns the entry when `owner` is the one it was stored for; nothing when there
  // is no such entry or it is another owner's, which then stays.
  std::optional<BridgeReply> take(std::uint64_t id, std::string_view owner);
  std::size_t size() const;

 private:
  struct Entry {
    BridgeReply reply;
    std::string owner;
  };
  std::atomic<std::uint64_t> next_id_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> entries_;
};

// Who may take an entry: the web view and the origin of the requesting document, or its whole
// address when that origin is opaque (opaque origins never equal one another).
std::string data_owner(const PageConnection& page, const url::Url& page_url);

// The family behind the data-channel fetch operation. Its one operation reads the id from the
// channel id header, and answers with the stored reply, "missing channel id header" or
// "data not found".
std::unique_ptr<CommandFamily> make_data_channel_family(std::shared_ptr<DataChannel> channel);

}  // namespace quillora::bridge
