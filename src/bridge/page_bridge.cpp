/*
 * Carries page requests to native commands and their replies back, over two transports that share
 * admit and dispatch. A scheme request or posted message is decoded, checked for the invocation
 * key and the page's address, put to the policy, then handed to a command family or the
 * application's handler. Each request gets a ReplySlot whose delivery closure knows the way back,
 * hops to the main thread and, for messages, picks the form the value travels in. Large message
 * replies may be parked in the shared data channel, from which the page fetches them with a second
 * request.
 */
#include "bridge/page_bridge.h"

#include <nlohmann/json.hpp>
#include <thread>
#include <variant>

#include "bridge/data_channel.h"
#include "bridge/invoke_key.h"
#include "bridge/json_text.h"
#include "bridge/message_decoder.h"
#include "bridge/page_script.h"
#include "bridge/scheme_decoder.h"
#include "bridge/scheme_response.h"
#include "common/command_name.h"

namespace quillora::bridge {

// The page-side script (bootstrap.js), embedded at build time.
extern const std::string_view kBootstrapTemplate;

namespace {

constexpr std::string_view kConfigPlaceholder = "/*QUILLORA_BRIDGE_CONFIG*/";

std::string make_bootstrap(const BridgeConfig& config) {
  nlohmann::json settings = {
      {"key", config.invoke_key},
      {"scheme", wire::kScheme},
      {"localhostHost", config.scheme_form == SchemeForm::kLocalhostHost},
      {"callbackHeader", wire::kCallbackHeader},
      {"errorHeader", wire::kErrorHeader},
      {"keyHeader", wire::kKeyHeader},
      {"replyHeader", wire::kReplyKindHeader},
      {"keyMember", wire::kKeyMember},
      {"bytesMember", wire::kBytesMember},
      {"bytesBase64", wire::kBytesBase64},
      {"bytesAnswer", wire::kBytesAnswer},
      {"documentMember", wire::kDocumentMember},
      {"originMember", wire::kOriginMember},
  };
  // The global's name is written in before the settings, so only the template's own marks are
  // replaced and no setting's text is searched for them.
  std::string script = with_bridge_global(kBootstrapTemplate, "bootstrap.js");
  const auto at = script.find(kConfigPlaceholder);
  if (at != std::string::npos) {
    script.replace(at, kConfigPlaceholder.size(), script_safe(to_json_text(settings)));
  }
  // The channel definition comes first because the bootstrap relies on it. The newline keeps a
  // line comment at its end from swallowing the bootstrap's first line.
  return config.message_channel_script + "\n" + script;
}

constexpr std::string_view kDocumentNotShown =
    "the document that sent the request is no longer shown";

// Whether the address a message names for its document and the address the platform reports
// have one origin. Opaque origins never compare equal, so those need the same address.
bool same_document_origin(const url::Url& claimed, std::string_view shown_url) {
  auto shown = url::Url::parse(shown_url);
  if (!shown) return false;
  const std::string origin = claimed.origin();
  // Every opaque origin is written as the text "null", so without this branch two unrelated opaque
  // addresses would pass as one origin.
  if (origin == "null") return claimed.href() == shown->href();
  return origin == shown->origin();
}

// The answer a channel that answers its messages gives for `reply`.
std::string answer_text(const BridgeReply& reply, std::uint32_t callback, std::uint32_t error) {
  // Bytes are never an error, so they take the callback id. With callback 7 and error 8, the JSON
  // reply 42 becomes "7 42", while an error reply starts with 8.
  if (reply.kind() == BridgeReply::Kind::kBytes)
    return bytes_callback_answer(callback, reply.bytes());
  return callback_answer(reply.is_error() ? error : callback, reply.json_text());
}

// True for values worth a data-channel fetch: bytes, objects and arrays. Only the first character
// is looked at, so numbers, strings, booleans and null count as plain and go inline in a script.
bool starts_structured(const BridgeReply& reply) {
  if (reply.kind() == BridgeReply::Kind::kBytes) return true;
  const std::string& text = reply.json_text();
  return !text.empty() && (text.front() == '{' || text.front() == '[');
}

}  // namespace

// The parameter is already moved from when make_bootstrap runs, so it reads the member; config_
// must stay declared before bootstrap_ for that. The constructing thread is recorded as the main
// thread, so construct the bridge there.
PageBridge::PageBridge(BridgeConfig config)
    : config_(std::move(config)),
      bootstrap_(make_bootstrap(config_)),
      channel_(std::make_shared<DataChannel>()),
      main_thread_(std::this_thread::get_id()) {}

PageBridge::~PageBridge() = default;

// The family shares channel_ with this bridge, which is how a fetch finds the replies
// handle_message stored.
std::unique_ptr<CommandFamily> PageBridge::make_data_channel_family() {
  return bridge::make_data_channel_family(channel_);
}

// On the main thread the task has finished when this returns, so a command that replies at once is
// answered before its handle_* call ends. From another thread it runs later.
void PageBridge::on_main(std::function<void()> task) {
  if (std::this_thread::get_id() == main_thread_) {
    task();
  } else {
    config_.post_to_main(std::move(task));
  }
}

void PageBridge::handle_scheme_request(std::shared_ptr<PageConnection> page, SchemeRequest& request,
                                       SchemeResponder respond) {
  SchemeDecoding decoded =
      decode_scheme_request(request, config_.invoke_key, page && page->alive(), &last_origin_);
  if (auto* response = std::get_if<SchemeResponse>(&decoded)) {
    respond(std::move(*response));
    return;
  }
  // Returns without calling respond, so the sender learns nothing about the mismatch.
  if (auto* wrong = std::get_if<WrongInvokeKey>(&decoded)) {
    report_wrong_invoke_key("scheme", wrong->received);
    return;
  }
  // The decoder yields a head only when told the page is alive, so page is not null from here on.
  SchemeHead& head = std::get<SchemeHead>(decoded);
  // Shared because both the delivery closure and the unreadable-body path below need the one
  // responder, and a std::function can only hold copyable captures.
  auto respond_once = std::make_shared<SchemeResponder>(std::move(respond));
  auto deliver = [this, respond_once](BridgeReply reply) mutable {
    on_main([respond_once, reply = std::move(reply)]() mutable {
      (*respond_once)(reply_response(std::move(reply)));
    });
  };
  auto responder = std::make_shared<ReplySlot>(std::move(deliver));
  // The command and the address decide before any of the body is read.
  auto entries = admit(*page, head.request, *responder);
  // A refusal has already been answered through the slot by admit; replying again here would be
  // wrong.
  if (!entries) return;
  // An unreadable body already comes as a finished response with its own status, such as 413, so
  // it bypasses the slot, which is dropped unused.
  if (auto unreadable = read_scheme_body(request, head)) {
    (*respond_once)(std::move(*unreadable));
    return;
  }
  dispatch(std::move(page), std::move(head.request), std::move(*entries), std::move(responder));
}

void PageBridge::handle_message(std::shared_ptr<PageConnection> page, std::string_view message,
                                std::string_view shown_url, std::shared_ptr<MessageAnswer> answer) {
  if (!page) return;
  // Measured before any parsing; a message of exactly kMaxRequestBytes still passes.
  if (message.size() > kMaxRequestBytes) {
    reject_message(*page, message, request_too_large_text());
    return;
  }
  auto decoded = decode_message(message);
  if (!decoded) {
    reject_message(*page, message, decoded.error());
    return;
  }
  PostedMessage posted = std::move(*decoded);
  if (!invoke_key_matches(config_.invoke_key, posted.invoke_key)) {
    report_wrong_invoke_key("message", posted.invoke_key);
    return;
  }
  auto page_url = document_url(posted.document_address, shown_url);
  // No slot exists yet, so the refusal goes straight to the page as a call of its error function.
  if (!page_url) {
    page->evaluate_script(
        callback_script(posted.error, to_json_text(nlohmann::json(page_url.error()))));
    return;
  }

  BridgeRequest request{
      .command = std::move(posted.command),
      .callback = posted.callback,
      .error = posted.error,
      .page_url = std::move(*page_url),
      .body = std::move(posted.body),
      .headers = std::move(posted.headers),
      .invoke_key = std::move(posted.invoke_key),
      .opaque_origin = posted.opaque_origin,
  };
  // Script evaluation carries every reply when the document cannot use the scheme (the
  // data channel needs it) and for the data-channel fetch itself.
  const bool by_script = posted.scheme_blocked || request.command == wire::kDataChannelFetch;
  // Copied out because request is moved into dispatch while the closure still needs both ids.
  const std::uint32_t callback = request.callback;
  const std::uint32_t error = request.error;
  // Held weakly so that a slot waiting on a slow command does not by itself keep the page alive.
  std::weak_ptr<PageConnection> target = page;
  // The document and the data owner are taken now, when the message arrives. Reading them at
  // delivery would describe whatever document is shown by then.
  auto deliver = [this, target, callback, error, by_script, answer, document = page->document(),
                  owner = data_owner(*page, request.page_url)](BridgeReply reply) {
    on_main([this, target, callback, error, by_script, answer, document, owner,
             reply = std::move(reply)]() mutable {
      auto page = target.lock();
      if (!page || !page->alive()) return;
      // The document that sent the message is gone. The one now shown, whatever its origin,
      // learns that a reply found no page function, as the gone one's script would have said,
      // and never sees the value.
      if (page->document() != document) {
        page->evaluate_script(missing_callback_script(reply.is_error() ? error : callback));
        return;
      }
      // Every value goes back as the message's own answer, which the page reads without
      // compiling a script or fetching from the data channel. The answer only reaches the
      // document that posted the message, checked above to be the one still shown.
      if (answer) {
        answer->send(answer_text(reply, callback, error));
      } else if (reply.is_error()) {
        // Tested before the structured case, so an error value goes by script even when it is an
        // object or array, and is never stored.
        page->evaluate_script(callback_script(error, reply.json_text()));
      } else if (!by_script && starts_structured(reply)) {
        // The page gets only the id and fetches the value itself. The fetch command has by_script
        // set, so its own result cannot land here and ask for yet another fetch.
        const std::uint64_t id = channel_->store(std::move(reply), std::move(owner));
        page->evaluate_script(data_channel_script(callback, id));
      } else if (reply.kind() == BridgeReply::Kind::kBytes) {
        // Bytes get this far only when by_script is set; otherwise the branch above has taken
        // them.
        page->evaluate_script(bytes_callback_script(callback, reply.bytes()));
      } else {
        page->evaluate_script(callback_script(callback, reply.json_text()));
      }
    });
  };
  auto responder = std::make_shared<ReplySlot>(std::move(deliver));
  auto entries = admit(*page, request, *responder);
  if (!entries) return;
  dispatch(std::move(page), std::move(request), std::move(*entries), std::move(responder));
}

Result<url::Url> PageBridge::document_url(std::string_view claimed, std::string_view shown_url) {
  // Both texts must match: the same claimed address under a different shown one has to be checked
  // again. Only pairs that passed are kept, so failures are worked out anew each time.
  if (last_document_ && last_document_->claimed == claimed && last_document_->shown == shown_url) {
    return last_document_->url;
  }
  auto page_url = url::Url::parse(claimed);
  if (!page_url) return make_error("the page's address is not a valid URL");
  if (!same_document_origin(*page_url, shown_url))
    return make_error(std::string(kDocumentNotShown));
  last_document_ = CheckedDocument{std::string(claimed), std::string(shown_url), *page_url};
  return std::move(*page_url);
}

void PageBridge::reject_message(PageConnection& page, std::string_view message,
                                std::string_view reason) {
  // A message from the bootstrap whose page values could not be read still gets its answer,
  // so that the page's promise settles; anything else only reaches the console.
  auto envelope = read_envelope(message);
  // Callers reject before their own key check, for size or for a decoding fault, so the key has to
  // be checked here before a function named by the message is called.
  if (envelope && invoke_key_matches(config_.invoke_key, envelope->invoke_key)) {
    page.evaluate_script(callback_script(envelope->error, to_json_text(nlohmann::json(reason))));
  } else {
    page.evaluate_script(console_error_script(reason));
  }
}

std::optional<std::vector<policy::PolicyEntry>> PageBridge::admit(const PageConnection& page,
                                                                  const BridgeRequest& request,
                                                                  ReplySlot& responder) {
  // The values handle_message stores are successful replies of commands already admitted here, so
  // collecting one is judged as exempt.
  const bool is_fetch = request.command == wire::kDataChannelFetch;
  const auto enforcement = is_fetch ? policy::Enforcement::kExempt : policy::Enforcement::kNormal;
  // An opaque document is judged as a remote origin even when its address is one of the
  // application's own. Scheme requests leave the flag false and are judged by address.
  policy::Decision decision =
      request.opaque_origin
          ? config_.policy->decide_for_origin(request.command, page.window_label(),
                                              page.webview_label(),
                                              policy::RemoteOrigin{request.page_url}, enforcement)
          : config_.policy->decide(request.command, page.window_label(), page.webview_label(),
                                   request.page_url, enforcement);
  if (decision.refused()) {
    responder.reply(BridgeReply::error(decision.refusal));
    return std::nullopt;
  }
  // Admission without entries gives an empty list, which callers must keep apart from nullopt,
  // meaning refused and already answered.
  return decision.entries.value_or(std::vector<policy::PolicyEntry>{});
}

void PageBridge::dispatch(std::shared_ptr<PageConnection> page, BridgeRequest request,
                          std::vector<policy::PolicyEntry> entries, Responder responder) {
  // Copied first because request is moved into the invocation, while the lookup and the "not
  // found" texts still need the name.
  const std::string command = request.command;
  Invocation invocation{
      .request = std::move(request),
      .entries = std::move(entries),
      .responder = responder,
      .page = std::move(page),
  };

  if (auto plugin = parse_family_command(command)) {
    CommandFamily* family = config_.families->find(plugin->family);
    if (family == nullptr) {
      responder->reply(BridgeReply::error("plugin " + std::string(plugin->family) + " not found"));
      return;
    }
    // False means the family does not know the operation, and the reply is given here. After true,
    // replying is the handler's duty, now or later from any thread.
    if (!family->handle(plugin->operation, invocation)) {
      responder->reply(
          BridgeReply::error("Command " + std::string(plugin->operation) + " not found"));
    }
    return;
  }
  if (!(*config_.command_handler)(invocation)) {
    responder->reply(BridgeReply::error("Command " + command + " not found"));
  }
}

}  // namespace quillora::bridge
