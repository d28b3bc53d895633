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
  // The body when it holds at most `limit` bytes; nothing when it holds more (reading stops
  // soon after the limit). Read only once the key and the policy have admitted the request.
  virtual std::optional<Bytes> body(std::size_t limit) = 0;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;
};

// The platform's own answer to one posted message, where its message channel has one: the
// page's postMessage then returns a promise of the text sent here, which the bootstrap reads.
// The bridge sends at most one answer, on the main thread; an answer dropped unsent settles
// the page's promise with nothing.
class MessageAnswer {
 public:
  virtual ~MessageAnswer() = default;
  virtual void send(std::string text) = 0;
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

// The last Origin header of a scheme request that parsed, and its address. A document's
// requests all carry the same one, and parsing it was about a tenth of handling a small request.
struct LastOrigin {
  std::string text;
  url::Url url;
};

class PageBridge {
 public:
  explicit PageBridge(BridgeConfig config);
  ~PageBridge();

  // The script added to every top-level document before the page's own scripts.
  const std::string& bootstrap_script() const { return bootstrap_; }

  void handle_scheme_request(std::shared_ptr<PageConnection> page, SchemeRequest& request,
                             SchemeResponder respond);
  // The message is judged by the address of the document that sent it, which the bootstrap
  // writes into the keyed message. `shown_url` is the platform's own word on the document
  // (the sender's address where the web view reports it, else the view's current address): a
  // message whose document has another origin is refused, never admitted on its strength.
  // `answer`, when the platform gives one, carries every reply back without a script.
  void handle_message(std::shared_ptr<PageConnection> page, std::string_view message,
                      std::string_view shown_url, std::shared_ptr<MessageAnswer> answer = nullptr);

  // The internal data-channel family, registered by the shell after its built-in families.
  std::unique_ptr<CommandFamily> make_data_channel_family();

 private:
  // The policy's decision on `request`, from its command and address alone. A refusal is
  // answered through `responder`; the admitting entries otherwise.
  std::optional<std::vector<policy::PolicyEntry>> admit(const PageConnection& page,
                                                        const BridgeRequest& request,
                                                        ReplySlot& responder);
  // Answers a message that cannot be served: through its error function when the bootstrap's
  // own members can be read and carry the key, else on the console.
  void reject_message(PageConnection& page, std::string_view message, std::string_view reason);
  // Hands an admitted request to its family or to the application's command handler.
  void dispatch(std::shared_ptr<PageConnection> page, BridgeRequest request,
                std::vector<policy::PolicyEntry> entries, Responder responder);
  // Runs `task` now when called on the main thread, else posts it there.
  void on_main(std::function<void()> task);
  // The address a message names for its document, read and checked against the address the
  // platform shows (one origin), or the text the page is answered with.
  Result<url::Url> document_url(std::string_view claimed, std::string_view shown_url);

  // The last pair of addresses that passed document_url, with the address read: a document's
  // messages name the same two each time, and reading them is a good part of the work a small
  // message costs. Messages arrive on the main thread only.
  struct CheckedDocument {
    std::string claimed;
    std::string shown;
    url::Url url;
  };
  std::optional<CheckedDocument> last_document_;
  // The scheme's last Origin header and its address (see decode_scheme_request).
  std::optional<LastOrigin> last_origin_;

  BridgeConfig config_;
  std::string bootstrap_;
  std::shared_ptr<DataChannel> channel_;
  std::thread::id main_thread_;
};

// Names shared by the bootstrap script and the native side.
namespace wire {
inline constexpr std::string_view kScheme = "ipc";  // the bridge's URL scheme / host
// The page's posted-message channel (window.ipc.postMessage), and on WebKitGTK the script
// message handler behind it.
inline constexpr std::string_view kMessageHandler = "ipc";
inline constexpr std::string_view kCallbackHeader = "Quillora-Callback";
inline constexpr std::string_view kErrorHeader = "Quillora-Error";
inline constexpr std::string_view kKeyHeader = "Quillora-Invoke-Key";
inline constexpr std::string_view kReplyKindHeader = "Quillora-Reply";
inline constexpr std::string_view kChannelIdHeader = "Quillora-Channel-Id";
inline constexpr std::string_view kKeyMember = "__quilloraKey";
// Posted-message member that marks "payload" as raw bytes: true when they are written as an
// array of numbers, kBytesBase64 when as base64 text (the bootstrap's form).
inline constexpr std::string_view kBytesMember = "__quilloraBytes";
inline constexpr std::string_view kBytesBase64 = "base64";
// What follows "<id> " in a channel's answer when the rest is the base64 text of a bytes value.
// No JSON text starts with it.
inline constexpr std::string_view kBytesAnswer = "base64:";
// Posted-message member: the address of the sending document, as the bootstrap took it when that
// document started.
inline constexpr std::string_view kDocumentMember = "__quilloraDocument";
// Posted-message member: the sending document's origin (self.origin), "null" when it is opaque.
inline constexpr std::string_view kOriginMember = "__quilloraOrigin";
inline constexpr std::string_view kGlobalObject = "__QUILLORA_BRIDGE__";
inline constexpr std::string_view kDataChannelFamily = "__bridge";
inline constexpr std::string_view kDataChannelFetch = "plugin:__bridge|fetch";
}  // namespace wire

}  // namespace quillora::bridge
