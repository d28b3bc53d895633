#include "policy/origin.h"

#include <gtest/gtest.h>

#include <string>

namespace quillora::policy {
namespace {

url::Url parse(std::string_view text) {
  std::optional<url::Url> parsed = url::Url::parse(text);
  if (!parsed) throw std::runtime_error("test address does not parse: " + std::string(text));
  return *parsed;
}

struct OriginCase {
  std::string_view main_address;  // "" for none
  std::vector<std::string> application_schemes;
  std::string_view page;
  bool local;
  bool serves_asset_host = false;  // this application's shell does not
};

TEST(PolicyOrigin, Classification) {
  const std::string_view start = "https://quillora.app/?utm_medium=desktop";
  const OriginCase cases[] = {
      {start, {}, "https://quillora.app/", true},
      {start, {}, "https://quillora.app:443/deep/path?q#f", true},
      {start, {}, "https://a:b@quillora.app/", true},
      {start, {}, "https://quillora.app:444/", false},
      {start, {}, "http://quillora.app/", false},
      {start, {}, "https://quillora.app.evil.example/", false},
      // Nothing in this shell serves the asset host: any program may listen under that name.
      {start, {}, "http://asset.localhost:1/", false},
      {start, {}, "http://asset.localhost/", false},
      // A shell that serves it makes its pages local, on any port, over http only.
      {start, {}, "http://asset.localhost:1/", true, true},
      {start, {}, "https://asset.localhost/", false, true},
      {start, {}, "http://asset.localhost.evil.example/", false, true},
      {start, {}, "http://ipc.localhost/", false},
      {start, {}, "about:blank", false},
      // Hosts compare as parsed: letter case folds, but a trailing dot is another host.
      {start, {}, "HTTPS://QuilLora.APP/", true},
      {start, {}, "https://quillora.app./", false},
      {start, {}, "http://ASSET.localhost/", true, true},
      {start, {}, "http://asset.localhost./", false, true},
      {start, {}, "http://asset.localhost:80/", true, true},
      {start, {}, "http://asset.localhost:80/", false},
      // A page inside another page's address is judged by its own scheme, not its origin.
      {start, {}, "blob:https://quillora.app/0f3e", false},
      // The bridge's own plumbing is never an application origin, on either transport form.
      {start, {}, "ipc://localhost/plugin%3Aapp%7Cname", false},
      // Same machine, different host text: not the same origin.
      {"http://127.0.0.1:8080/", {}, "http://127.0.0.1:8080/page", true},
      {"http://127.0.0.1:8080/", {}, "http://localhost:8080/page", false},
      {"http://127.0.0.1:8080/", {}, "http://[::1]:8080/page", false},
      {"http://[::1]:8080/", {}, "http://[0:0::1]:8080/page", true},
      // A development server on its port: only that port is the application's.
      {"http://localhost:1420/", {}, "http://localhost:1420/src/main.js", true},
      {"http://localhost:1420/", {}, "http://localhost/", false},
      {"http://localhost:1420/", {}, "https://quillora.app/", false},
      // A main address that is not a web address leaves only the asset address, when the shell
      // serves it; else no page at all is the application's.
      {"", {}, "http://asset.localhost/", true, true},
      {"", {}, "http://asset.localhost:8080/", true, true},
      {"", {}, "http://asset.localhost/", false},
      {"file:///opt/quillora/index.html", {}, "http://asset.localhost/", false},
      {"file:///opt/quillora/index.html", {}, "file:///opt/quillora/index.html", false},
      {"file:///opt/quillora/index.html", {}, "file:///opt/quillora/index.html", false, true},
      // Custom schemes of the application, reached through http://<scheme>.<host>/.
      {start, {"app"}, "http://app.localhost/", true},
      {start, {"app"}, "http://app/", true},
      {start, {"app"}, "https://app.localhost/", false},
      {start, {"app"}, "http://apps.localhost/", false},
  };
  for (const OriginCase& c : cases) {
    const std::optional<url::Url> main =
        c.main_address.empty() ? std::nullopt : std::optional(parse(c.main_address));
    PolicyContext context = PolicyContext::for_main_address(main, c.serves_asset_host);
    context.application_schemes = c.application_schemes;
    const url::Url page = parse(c.page);
    const RequestOrigin origin = classify_origin(page, context);
    if (c.local) {
      EXPECT_EQ(origin, RequestOrigin(LocalOrigin{}))
          << c.page << " under " << c.main_address << " serving assets " << c.serves_asset_host;
    } else {
      // A remote origin carries the whole page address.
      EXPECT_EQ(origin, RequestOrigin(RemoteOrigin{page}))
          << c.page << " under " << c.main_address << " serving assets " << c.serves_asset_host;
    }
  }
}

TEST(PolicyOrigin, ThisShellServesNoAssetHost) {
  EXPECT_FALSE(kShellServesAssetHost);
  EXPECT_FALSE(PolicyContext::for_main_address(std::nullopt).serves_asset_host);
  EXPECT_FALSE(PolicyContext::for_main_address(std::nullopt).base.has_value());
}

}  // namespace
}  // namespace quillora::policy
