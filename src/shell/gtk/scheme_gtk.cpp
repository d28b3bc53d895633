#include "shell/gtk/scheme_gtk.h"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "bridge/page_bridge.h"
#include "bridge/scheme_response.h"
#include "shell/gtk/backend_gtk.h"
#include "shell/gtk/window_gtk.h"

namespace quillora::shell::gtk {
namespace {

class GtkSchemeRequest final : public bridge::SchemeRequest {
 public:
  // The engine builds a fresh header list on every call for it, which costs more than the rest
  // of a small request's handling: it is asked once here.
  explicit GtkSchemeRequest(WebKitURISchemeRequest* request)
      : request_(request), headers_(webkit_uri_scheme_request_get_http_headers(request)) {}

  std::string method() const override {
    const gchar* method = webkit_uri_scheme_request_get_http_method(request_);
    return method != nullptr ? method : "GET";
  }

  std::string path() const override {
    // The address is ipc://localhost/<percent-encoded command>; the path starts at the first
    // "/" after the authority.
    std::string uri = webkit_uri_scheme_request_get_uri(request_);
    auto authority = uri.find("://");
    if (authority == std::string::npos) return "/";
    auto slash = uri.find('/', authority + 3);
    if (slash == std::string::npos) return "/";
    auto end = uri.find_first_of("?#", slash);
    return uri.substr(slash, end == std::string::npos ? std::string::npos : end - slash);
  }

  std::optional<std::string> header(std::string_view name) const override {
    if (headers_ == nullptr) return std::nullopt;
    const char* value = soup_message_headers_get_list(headers_, std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::vector<std::pair<std::string, std::string>> headers() const override {
    std::vector<std::pair<std::string, std::string>> all;
    if (headers_ == nullptr) return all;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers_);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) all.emplace_back(name, value);
    return all;
  }

  std::optional<bridge::Bytes> body(std::size_t limit) override {
    bridge::Bytes bytes;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request_);
    if (stream == nullptr) return bytes;
    char chunk[64 * 1024];
    bool within = true;
    for (;;) {
      gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
      if (n <= 0) break;
      if (static_cast<std::size_t>(n) > limit - bytes.size()) {
        within = false;
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    g_object_unref(stream);
    if (!within) return std::nullopt;
    return bytes;
  }

 private:
  WebKitURISchemeRequest* request_;
  SoupMessageHeaders* headers_;  // owned by the request
};

// Owns one reference to a request until it is answered. A request the bridge drops without an
// answer stays pending: it is parked with its window instead of being released, because
// releasing it would fail the page's request.
// Never copied or moved: a second object would park or release the same reference again.
struct PendingRequest {
  PendingRequest(WebKitURISchemeRequest* request, std::weak_ptr<GtkPage> page, GtkBackend* backend)
      : request(request), page(std::move(page)), backend(backend) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  WebKitURISchemeRequest* request;
  std::weak_ptr<GtkPage> page;
  GtkBackend* backend;
  bool answered = false;

  ~PendingRequest() {
    if (answered) return;
    if (!page.expired() && page.lock()->alive()) {
      if (auto* window =
              backend->window_for_webview(webkit_uri_scheme_request_get_web_view(request))) {
        window->park_request(request);
        return;
      }
    }
    g_object_unref(request);
  }
};

// Finishes `request` with `response` and drops the caller's reference. The body is handed to
// the engine as it is, without a copy.
void finish(WebKitURISchemeRequest* request, bridge::SchemeResponse response) {
  auto* body = new bridge::Bytes(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<bridge::Bytes*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The engine takes the content type from its own field, not from the header list.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
}

void respond(PendingRequest& pending, bridge::SchemeResponse response) {
  pending.answered = true;
  finish(pending.request, std::move(response));
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* backend = static_cast<GtkBackend*>(data);
  GtkNativeWindow* window =
      backend->window_for_webview(webkit_uri_scheme_request_get_web_view(request));
  if (window == nullptr || !window->events().scheme_request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                        "failed to acquire webview reference");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto pending = std::make_shared<PendingRequest>(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), window->gtk_page(), backend);
  GtkSchemeRequest view(request);
  window->events().scheme_request(window->page(), view, [pending](bridge::SchemeResponse response) {
    if (!pending->answered) respond(*pending, std::move(response));
  });
}

}  // namespace

void answer_evicted_request(WebKitURISchemeRequest* request) {
  finish(request, bridge::evicted_request_response());
}

void register_bridge_scheme(WebKitWebContext* context, GtkBackend* backend) {
  const std::string scheme(bridge::wire::kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, backend, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quillora::shell::gtk
