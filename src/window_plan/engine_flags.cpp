/*
 * Builds the engine's command line as one string, each later flag bringing its own leading space.
 */
#include "window_plan/window_plan.h"

namespace quillora::window_plan {

std::string engine_launch_flags(const settings::WindowSettings& window) {
  // Even an empty replacement wins, and the window's proxy is then ignored.
  if (window.engine_flags) return *window.engine_flags;
  std::string flags = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  flags += " --autoplay-policy=no-user-gesture-required";
  if (const auto& proxy = window.proxy_address) {
    flags += proxy->kind == settings::ProxyAddress::Kind::kHttp ? " --proxy-server=http://"
                                                                : " --proxy-server=socks5://";
    // Host `localhost` and port 8080 end the flags with `localhost:8080`.
    flags += proxy->host + ":" + std::to_string(proxy->port);
  }
  return flags;
}

}  // namespace quillora::window_plan
