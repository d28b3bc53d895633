// Where a request comes from: the class of the requesting page, and the rules that admit one.
//
// classify_origin() puts every page address into one of two classes. Pages of the application's
// own origins are Local and may use the policy's table; every other page is Remote. It is a
// pure function of the address and the PolicyContext, safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "policy/label_pattern.h"
#include "url/url.h"

namespace quillora::policy {

// The host under which a shell that serves page files held inside the application serves
// them: http://asset.localhost/<path>. Pages under it are the application's own only while
// the shell itself answers that host (WebView2 can intercept it before the network); a name
// under .localhost otherwise reaches whatever program listens on this machine's loopback.
inline constexpr std::string_view kAssetHost = "asset.localhost";
inline constexpr std::string_view kAssetAddress = "http://asset.localhost/";

// Whether this application's shell serves the asset host. It holds no page files and
// registers no handler for that host, so it does not: asset-host pages are remote.
inline constexpr bool kShellServesAssetHost = false;

struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
  url::Url address;  // the full page address
  friend bool operator==(const RemoteOrigin&, const RemoteOrigin&) = default;
};
using RequestOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// Which pages a policy entry admits. A Remote rule matches the page's full address (href)
// against a wildcard pattern; no entry of this application uses one.
struct LocalRule {
  friend bool operator==(const LocalRule&, const LocalRule&) = default;
};
struct RemoteRule {
  LabelPattern address_pattern;
  friend bool operator==(const RemoteRule&, const RemoteRule&) = default;
};
using OriginRule = std::variant<LocalRule, RemoteRule>;

bool admits(const OriginRule& rule, const RequestOrigin& origin);

// What classification needs to know about the application.
struct PolicyContext {
  // Pages with this address's scheme, host and port are local; none when there is no base.
  std::optional<url::Url> base;
  // Whether the shell itself answers requests to the asset host. Only then are its pages local
  // (on any port), and only then does the asset address stand in for a missing base.
  bool serves_asset_host = false;
  // Custom schemes the application registers with the shell (none here). The shell's own
  // plumbing schemes, such as the bridge's, never belong in this list.
  std::vector<std::string> application_schemes;

  // `base` is `main_address` when it is an http or https address, else the asset address
  // when the shell serves the asset host, else none.
  static PolicyContext for_main_address(const std::optional<url::Url>& main_address,
                                        bool serves_asset_host = kShellServesAssetHost);
};

RequestOrigin classify_origin(const url::Url& page, const PolicyContext& context);

}  // namespace quillora::policy
