/*
 * Holds replies in a table under counted ids and answers the command that collects them. store()
 * files a reply with its owner; the fetch operation later reads the id from a header, builds an
 * owner string for the calling page and passes both to take(). Owners are compared as whole
 * strings, so whoever stores a reply must build its owner with data_owner() too.
 */
#include "bridge/data_channel.h"

#include <charconv>

#include "bridge/page_bridge.h"

namespace quillora::bridge {
namespace {

constexpr std::string_view kFetch = "fetch";

class DataChannelFamily final : public CommandFamily {
 public:
  explicit DataChannelFamily(std::shared_ptr<DataChannel> channel) : channel_(std::move(channel)) {}

  std::string_view name() const override { return wire::kDataChannelFamily; }

  std::vector<std::string_view> operations() const override { return {kFetch}; }

  bool handle(std::string_view operation, Invocation& invocation) override {
    if (operation != kFetch) return false;
    const std::string* id_text = invocation.request.header(wire::kChannelIdHeader);
    if (id_text == nullptr) {
      // A failed fetch still returns true, because the request has been answered; false is kept
      // for an operation this family does not know.
      invocation.responder->reply(BridgeReply::error("missing channel id header"));
      return true;
    }
    std::uint64_t id = 0;
    const char* last = id_text->data() + id_text->size();
    const auto [end, status] = std::from_chars(id_text->data(), last, id);
    std::optional<BridgeReply> entry;
    // The whole header must be one decimal number. An empty text, "12x", "-1" or a number too big
    // for 64 bits leaves the entry empty and gets the same answer as an unknown id.
    if (!id_text->empty() && status == std::errc() && end == last) {
      entry = channel_->take(id, data_owner(*invocation.page, invocation.request.page_url));
    }
    invocation.responder->reply(entry ? std::move(*entry) : BridgeReply::error("data not found"));
    return true;
  }

 private:
  std::shared_ptr<DataChannel> channel_;
};

}  // namespace

std::uint64_t DataChannel::store(BridgeReply reply, std::string owner) {
  // Relaxed order is enough, since the counter only has to give distinct numbers; the lock orders
  // access to the table.
  const std::uint64_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, Entry{std::move(reply), std::move(owner)});
  return id;
}

std::optional<BridgeReply> DataChannel::take(std::uint64_t id, std::string_view owner) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end() || found->second.owner != owner) return std::nullopt;
  // Moved out before the erase, which destroys the entry.
  BridgeReply reply = std::move(found->second.reply);
  entries_.erase(found);
  return reply;
}

std::string data_owner(const PageConnection& page, const url::Url& page_url) {
  std::string origin = page_url.origin();
  // With the bare origin, all opaque documents in one web view would share the owner "<label>
  // null".
  return page.webview_label() + " " + (origin == "null" ? page_url.href() : origin);
}

std::size_t DataChannel::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::unique_ptr<CommandFamily> make_data_channel_family(std::shared_ptr<DataChannel> channel) {
  return std::make_unique<DataChannelFamily>(std::move(channel));
}

}  // namespace quillora::bridge
