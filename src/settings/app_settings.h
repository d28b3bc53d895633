// AppSettings: every setting of the application, compiled in.
//
// build_app_settings() builds the one record at start-up, on the settings thread; after that
// the record is read-only and is handed, whole, to the desktop shell. Nothing here is read
// from files, the environment or the command line.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/semantic_version.h"
#include "url/url.h"

namespace quillora::policy {
class AccessPolicy;
}

namespace quillora::settings {

// An uncompressed picture: straight RGBA, 4 bytes a pixel, rows top to bottom. The bytes
// live in the executable's read-only data; the record refers to them in place.
struct IconImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class Theme { kLight, kDark };

struct ProxyAddress {
  enum class Kind { kHttp, kSocks5 };
  Kind kind = Kind::kHttp;
  std::string host;
  std::uint16_t port = 0;
};

// Effects drawn behind a transparent window (blur, acrylic, mica and the like), with the
// state they follow and their radius and colour. No window of this application has any.
struct BackdropEffects {
  enum class State { kFollowsWindowActive, kActive, kInactive };
  std::vector<std::string> effects;
  std::optional<State> state;
  std::optional<double> radius;
  std::optional<std::uint32_t> colour;  // 0xRRGGBBAA
};

// One window, in logical pixels of its client area. Field order follows the record's layout.
struct WindowSettings {
  std::string label;
  bool create_at_start = true;
  std::string content_path;
  std::optional<std::string> user_agent_text;
  bool accepts_file_drops = true;
  bool centred = false;
  std::optional<double> x, y;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focused = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool bottommost = false;
  bool topmost = false;
  bool on_all_workspaces = false;
  bool capture_protected = false;
  bool hidden_from_taskbar = false;
  std::optional<Theme> theme;
  std::optional<std::string> engine_flags;
  bool drop_shadow = true;
  std::optional<BackdropEffects> backdrop_effects;
  bool private_browsing = false;
  std::optional<std::string> parent_label;
  std::optional<ProxyAddress> proxy_address;
  bool zoom_keys = false;
  bool browser_extensions = false;
};

struct PackageIdentity {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

enum class BridgePattern { kPlain, kIsolated };

struct SecuritySettings {
  std::optional<std::string> content_policy;
  std::optional<std::string> dev_content_policy;
  bool freeze_prototypes = false;
  BridgePattern bridge_pattern = BridgePattern::kPlain;
  std::vector<std::string> capability_names;
};

// How an installer provides the web-view runtime. Only kFixedRuntime changes anything at run
// time (it names a runtime folder).
struct WebviewInstallMode {
  enum class Kind {
    kSkip,
    kDownloadBootstrapper,
    kEmbedBootstrapper,
    kOfflineInstaller,
    kFixedRuntime
  };
  Kind kind = Kind::kDownloadBootstrapper;
  bool silent = true;
  std::string fixed_runtime_path;
};

struct PackagingSettings {
  std::vector<std::string> icon_files;
  WebviewInstallMode webview_install_mode;
};

struct AppSettings {
  AppSettings();
  AppSettings(AppSettings&&) noexcept;
  AppSettings& operator=(AppSettings&&) noexcept;
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;
  ~AppSettings();

  // Identity
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  // Start addresses
  std::optional<url::Url> dev_server_url;
  std::optional<url::Url> start_url;
  // Windows
  std::vector<WindowSettings> windows;
  // Page bridge and security
  bool inject_page_library = false;
  SecuritySettings security;
  // Packaging
  PackagingSettings packaging;
  // Features: feature name -> JSON text of its settings
  std::map<std::string, std::string> feature_settings;
  // Package identity, window icon, policy, content
  PackageIdentity package_identity;
  std::optional<IconImage> window_icon;
  std::unique_ptr<policy::AccessPolicy> access_policy;
  std::map<std::string, std::vector<std::uint8_t>> page_files;
  // Whether this is a development build (the window loads dev_server_url).
  bool development_build = false;
};

// Builds the complete record. A compiled-in value that does not parse (an address, the
// version) ends the construction abnormally by throwing quillora::FatalError.
AppSettings build_app_settings();

}  // namespace quillora::settings
