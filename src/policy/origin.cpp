#include "policy/origin.h"

#include <algorithm>

#include "common/fatal.h"

namespace quillora::policy {

bool admits(const OriginRule& rule, const RequestOrigin& origin) {
  if (std::holds_alternative<LocalRule>(rule)) return std::holds_alternative<LocalOrigin>(origin);
  const auto* remote = std::get_if<RemoteOrigin>(&origin);
  return remote != nullptr &&
         std::get<RemoteRule>(rule).address_pattern.matches(remote->address.href());
}

PolicyContext PolicyContext::for_main_address(const std::optional<url::Url>& main_address,
                                              bool serves_asset_host) {
  if (main_address && (main_address->scheme() == "http" || main_address->scheme() == "https")) {
    return PolicyContext{*main_address, serves_asset_host, {}};
  }
  if (!serves_asset_host) return PolicyContext{std::nullopt, false, {}};
  std::optional<url::Url> asset = url::Url::parse(kAssetAddress);
  if (!asset)
    throw FatalError("the asset address " + std::string(kAssetAddress) + " does not parse");
  return PolicyContext{std::move(*asset), true, {}};
}

RequestOrigin classify_origin(const url::Url& page, const PolicyContext& context) {
  const std::string host = page.hostname();
  const bool http = page.scheme() == "http";
  // 1. Page files held inside the application, whatever the port, when the shell serves them.
  //    Otherwise the name is just another local server's, which anyone on the machine can run.
  if (context.serves_asset_host && http && host == kAssetHost) return LocalOrigin{};
  // 2. The application's own site: scheme, host and port of the base address. Default ports
  //    are never stored, so "https://h:443/" and "https://h/" compare equal here.
  if (const auto& base = context.base;
      base && page.scheme() == base->scheme() && page.has_host() == base->has_host() &&
      host == base->hostname() && page.port_number() == base->port_number()) {
    return LocalOrigin{};
  }
  // 3. A custom scheme of the application, reached as http://<scheme>.<anything>/.
  if (http && !context.application_schemes.empty()) {
    const std::string_view first_label = std::string_view(host).substr(0, host.find('.'));
    if (std::find(context.application_schemes.begin(), context.application_schemes.end(),
                  first_label) != context.application_schemes.end()) {
      return LocalOrigin{};
    }
  }
  return RemoteOrigin{page};
}

}  // namespace quillora::policy
