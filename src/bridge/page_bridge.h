// PageBridge: the request/reply channel between page scripts and native code.
//
// The platform backend feeds it the two transports: requests to the bridge's URL scheme and
// messages posted through the web view's message channel. For each request it checks the
// per-launch invocation key, asks the access policy, and dispatches to a command family or to
// the application's command handler; the reply travels back over the transport it came by.
//
// REQUIRES: the handle_* members are called on the main thread. Replies given from other
// threads are carried back to the main thread (through post_to_main) before they touch a
// web view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/family_registry.h"
#include "bridge/invocation.h"

namespace quillora::bridge {

// A request to the bridge's scheme, as the platform's web view hands it over.
class SchemeRequest {
 public:
  virtual ~SchemeRequest() = default;
  virtual std::string method() const = 0;
  // The request's path, still percent-encoded ("/plugin%3Aapp%7Cname").
  virtual std::string path() const = 0;
  // A request header by name (case-insensitive); nothing when absent.
  virtual std::optional<std::string> header(std::string_view name) const = 0;
  virtual std::vector<std::pair<std::string, std::string>> headers() const = 0;
  // The body. Read only after the invocation key has been checked.
  virtual Bytes body() = 0;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;
};

// Called once, on the main thread, with the response to send. Never called for a request that
// carries another invocation key.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Where the bridge's scheme lives on this platform. WebView2 can intercept http requests to a
// reserved host (http://ipc.localhost/<command>); WebKitGTK cannot intercept http, so there the
// bridge uses a URL scheme of its own (ipc://localhost/<command>).
enum class SchemeForm { kLocalhostHost, kCustomScheme };

struct BridgeConfig {
  std::string invoke_key;  // 20 characters, Z85
  SchemeForm scheme_form = SchemeForm::kCustomScheme;
  // The platform's definition of window.ipc.postMessage (one string to the native side),
  // run by the bootstrap before anything else.
  std::string message_channel_script;
  const policy::AccessPolicy* policy = nullptr;
  const FamilyRegistry* families = nullptr;
  const CommandHandler* command_handler = nullptr;
  std::function<void(std::function<void()>)> post_to_main;  // thread-safe
};

class DataChannel;

class PageBridge {
 public:
  explicit PageBridge(BridgeConfig config);
  ~PageBridge();

  // The script added to every top-level document before the page's own scripts.
  const std::string& bootstrap_script() const { return bootstrap_; }

  void handle_scheme_request(std::shared_ptr<PageConnection> page, SchemeRequest& request,
                             SchemeResponder respond);
  // `document_url` is the address of the document that posted the message.
  void handle_message(std::shared_ptr<PageConnection> page, std::string_view message,
                      std::string_view document_url);

  // The internal data-channel family, registered by the shell after its built-in families.
  std::unique_ptr<CommandFamily> make_data_channel_family();

 private:
  // The common processing of both transports: policy, dispatch, and exactly one reply
  // through `deliver`.
  void process(std::shared_ptr<PageConnection> page, BridgeRequest request,
               ReplySlot::Deliver deliver);
  // Runs `task` now when called on the main thread, else posts it there.
  void on_main(std::function<void()> task);

  BridgeConfig config_;
  std::string bootstrap_;
  std::shared_ptr<DataChannel> channel_;
  std::thread::id main_thread_;
};

// Names shared by the bootstrap script and the native side.
namespace wire {
inline constexpr std::string_view kScheme = "ipc";  // the bridge's URL scheme / host
inline constexpr std::string_view kCallbackHeader = "Quillora-Callback";
inline constexpr std::string_view kErrorHeader = "Quillora-Error";
inline constexpr std::string_view kKeyHeader = "Quillora-Invoke-Key";
inline constexpr std::string_view kReplyKindHeader = "Quillora-Reply";
inline constexpr std::string_view kChannelIdHeader = "Quillora-Channel-Id";
inline constexpr std::string_view kKeyMember = "__quilloraKey";
// Posted-message member set to true when "payload" is raw bytes written as an array of numbers.
inline constexpr std::string_view kBytesMember = "__quilloraBytes";
inline constexpr std::string_view kGlobalObject = "__QUILLORA_BRIDGE__";
inline constexpr std::string_view kDataChannelFamily = "__bridge";
inline constexpr std::string_view kDataChannelFetch = "plugin:__bridge|fetch";
}  // namespace wire

}  // namespace quillora::bridge
