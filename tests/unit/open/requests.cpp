#include "requests.h"

#include <nlohmann/json.hpp>

namespace quillora::open::testing {
namespace {

bridge::BridgeRequest request_with(bridge::BridgeBody body) {
  return bridge::BridgeRequest{.command = "plugin:shell|open",
                               .page_url = *url::Url::parse("http://127.0.0.1:1420/"),
                               .body = std::move(body),
                               .headers = {},
                               .invoke_key = {}};
}

}  // namespace

bridge::BridgeRequest open_request(std::string_view json_body) {
  return request_with(bridge::BridgeBody::from_json(nlohmann::json::parse(json_body)));
}

bridge::BridgeRequest open_request_with_bytes() {
  return request_with(bridge::BridgeBody::from_bytes({1, 2, 3}));
}

}  // namespace quillora::open::testing
