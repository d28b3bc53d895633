#include "settings/app_settings.h"

#include <utility>

#include "common/fatal.h"
#include "policy/access_policy.h"
#include "settings/build_constants.h"
#include "settings/window_icon_pixels.h"

namespace quillora::settings {
namespace {

constexpr std::string_view kMainWindowLabel = "main";
constexpr std::string_view kMainContentPath = "index.html";
constexpr double kMainWidth = 800.0;
constexpr double kMainHeight = 600.0;

constexpr std::string_view kAuthors = "you";
constexpr std::string_view kDescription = "Quill shell";  // 11 characters; nothing shows it

constexpr std::string_view kIconFiles[] = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
    "icons/icon.icns", "icons/icon.ico",
};

url::Url parse_address(std::string_view what, std::string_view text) {
  std::optional<url::Url> parsed = url::Url::parse(text);
  if (!parsed) {
    throw FatalError("the " + std::string(what) + " \"" + std::string(text) +
                     "\" is not an absolute URL");
  }
  return std::move(*parsed);
}

WindowSettings main_window(const std::string& title) {
  WindowSettings window;  // the remaining fields keep the shell's defaults
  window.label = kMainWindowLabel;
  window.content_path = kMainContentPath;
  window.title = title;
  window.width = kMainWidth;
  window.height = kMainHeight;
  return window;
}

}  // namespace

AppSettings::AppSettings() = default;
AppSettings::AppSettings(AppSettings&&) noexcept = default;
AppSettings& AppSettings::operator=(AppSettings&&) noexcept = default;
AppSettings::~AppSettings() = default;

AppSettings build_app_settings_from(const BuildConstants& constants) {
  AppSettings s;
  // 1. Identity.
  s.product_name = std::string(constants.product_name);
  s.version = std::string(constants.version);
  s.identifier = std::string(constants.identifier);
  s.development_build = constants.development_build;

  // 2. The one window, titled with the product name.
  s.windows.push_back(main_window(*s.product_name));

  // 3. Start addresses: the development address first, then the release one.
  s.dev_server_url = parse_address("development address", constants.dev_server_url);
  s.start_url = parse_address("start address", constants.start_url);

  // 4. Packaging and the switched-off groups (their defaults are the values we want: no page
  //    library, no content policy, no prototype freezing, the plain bridge).
  s.packaging.icon_files.assign(std::begin(kIconFiles), std::end(kIconFiles));
  s.packaging.webview_install_mode = {WebviewInstallMode::Kind::kDownloadBootstrapper, true, {}};
  s.inject_page_library = false;
  s.security = SecuritySettings{};

  // 5. No feature settings: features run with their built-in defaults.
  s.feature_settings.clear();

  // 6. What the page can read about the application.
  Result<SemanticVersion> version = SemanticVersion::parse(*s.version);
  if (!version) throw FatalError("the application version: " + version.error());
  s.package_identity = PackageIdentity{std::string(*s.product_name), std::move(version).value(),
                                       std::string(kAuthors), std::string(kDescription),
                                       std::string(*s.product_name)};

  // 7. The access policy. Pages are judged against the address the main window loads: the
  //    development address in a development build, the release start address otherwise.
  const std::optional<url::Url>& main_address =
      s.development_build ? s.dev_server_url : s.start_url;
  s.access_policy =
      policy::AccessPolicy::build(policy::PolicyContext::for_main_address(main_address));

  // 8. The window icon, referring to the compiled-in pixels in place; no page files.
  s.window_icon =
      IconImage{std::span<const std::uint8_t>(kWindowIconRgba), kWindowIconSize, kWindowIconSize};
  s.page_files.clear();
  return s;
}

}  // namespace quillora::settings
