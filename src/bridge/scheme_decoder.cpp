/*
 * Turns a request on the bridge's URL scheme into a BridgeRequest in two steps, so that the caller
 * can ask the policy in between. decode_scheme_request works from the method, path and headers
 * alone and yields a finished response, a wrong-key result or a head with an empty body.
 * read_scheme_body then fills the body of that same head by its content type. Faults come back as
 * plain-text responses ready to send.
 */
#include "bridge/scheme_decoder.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "bridge/byte_runs.h"
#include "bridge/invoke_key.h"
#include "bridge/json_text.h"
#include "bridge/media_type.h"
#include "bridge/scheme_response.h"
#include "common/ascii.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace quillora::bridge {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";

// A header value the bridge can read as text: visible ASCII, spaces and tabs.
bool is_header_text(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

Result<std::string> text_header(const SchemeRequest& request, std::string_view name) {
  auto value = request.header(name);
  if (!value) return make_error("missing " + std::string(name) + " header");
  if (!is_header_text(*value)) {
    return make_error(std::string(name) + " header value must be a string");
  }
  return std::move(*value);
}

Result<std::uint32_t> id_header(const SchemeRequest& request, std::string_view name) {
  auto text = text_header(request, name);
  if (!text) return Error{text.error()};
  std::uint32_t id = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars takes decimal digits only, with no sign or leading space. "12a" stops before the
  // end and 4294967296 is out of range, so both are refused.
  const auto [end, status] = std::from_chars(first, last, id);
  if (text->empty() || status != std::errc() || end != last) {
    return make_error(std::string(name) + " header value must be a numeric string");
  }
  return id;
}

SchemeResponse malformed(std::string_view message) { return plain_text_response(500, message); }

}  // namespace

std::string command_from_path(std::string_view path) {
  // Decoding comes before the UTF-8 repair because escapes can produce invalid bytes.
  // "/plugin%3Aapp%7Cname" becomes "plugin:app|name"; just one leading slash is dropped, so "//x"
  // gives "/x".
  std::string command = url::replace_invalid_utf8(url::percent_decode(path));
  if (!command.empty() && command.front() == '/') command.erase(0, 1);
  return command;
}

SchemeDecoding decode_scheme_request(SchemeRequest& request, std::string_view invoke_key,
                                     bool page_alive, std::optional<LastOrigin>* last) {
  const std::string method = request.method();
  // Answered before the key check because a browser's CORS preflight does not carry the custom
  // headers' values.
  if (method == "OPTIONS") return preflight_response();
  if (method != "POST") return plain_text_response(405, "only POST and OPTIONS are allowed");

  auto key = text_header(request, wire::kKeyHeader);
  if (!key) return malformed(key.error());
  // Checked ahead of the page, address and id headers, so the messages about those go only to a
  // sender that holds the key.
  if (!invoke_key_matches(invoke_key, *key)) return WrongInvokeKey{std::move(*key)};

  if (!page_alive) return plain_text_response(500, "failed to acquire webview reference");

  std::string command = command_from_path(request.path());

  // A request without a Content-Type is taken as raw bytes.
  std::string content_type(kOctetStream);
  if (auto value = request.header("Content-Type")) {
    // Parameters do not count: "application/json; charset=utf-8" is treated as application/json.
    auto essence = media_type_essence(*value);
    if (!essence) return malformed("unknown content type");
    content_type = std::move(*essence);
  }

  auto origin_text = text_header(request, "Origin");
  if (!origin_text) return malformed(origin_text.error());
  std::optional<url::Url> origin;
  // A hit needs exactly the same header text. Only an origin that parsed is stored, so a bad
  // header leaves the previous entry in place.
  if (last != nullptr && *last && (*last)->text == *origin_text) {
    origin = (*last)->url;
  } else {
    origin = url::Url::parse(*origin_text);
    if (!origin) return malformed("Origin header is not a valid URL");
    if (last != nullptr) *last = LastOrigin{*origin_text, *origin};
  }

  auto callback = id_header(request, wire::kCallbackHeader);
  if (!callback) return malformed(callback.error());
  auto error = id_header(request, wire::kErrorHeader);
  if (!error) return malformed(error.error());

  // Refused before the body is read, which leaves read_scheme_body just two types to tell apart.
  if (content_type != kOctetStream && content_type != kJson) {
    return malformed("content type " + content_type + " is not implemented");
  }

  // The key stays with the transport: commands see the other headers only.
  std::vector<std::pair<std::string, std::string>> headers = request.headers();
  std::erase_if(headers, [](const auto& header) {
    return equals_ignoring_ascii_case(header.first, wire::kKeyHeader);
  });

  // opaque_origin keeps its default of false here. The default body is an empty JSON object, not
  // empty bytes.
  return SchemeHead{
      .request =
          BridgeRequest{
              .command = std::move(command),
              .callback = *callback,
              .error = *error,
              .page_url = std::move(*origin),
              .body = {},
              .headers = std::move(headers),
              .invoke_key = std::move(*key),
          },
      .content_type = std::move(content_type),
  };
}

// Call it once the request is admitted, with a head from decode_scheme_request. Returns nothing on
// success, else the response to send.
std::optional<SchemeResponse> read_scheme_body(SchemeRequest& request, SchemeHead& head) {
  std::optional<Bytes> bytes = request.body(kMaxRequestBytes);
  if (!bytes) return plain_text_response(413, request_too_large_text());
  if (head.content_type == kOctetStream) {
    // An empty octet-stream body still becomes a bytes body, whereas an empty JSON body skips the
    // parser and keeps the head's empty object.
    head.request.body = BridgeBody::from_bytes(std::move(*bytes));
  } else if (!bytes->empty()) {
    auto json = parse_json_with_byte_runs(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json) return malformed(json.error());
    head.request.body = BridgeBody::from_json(std::move(*json));
  }
  return std::nullopt;
}

}  // namespace quillora::bridge
