// The values one executable compiles in. This file is built once per executable (see
// quillora_program() in src/app/CMakeLists.txt), each time with that executable's start
// addresses and development flag (and the project's version and identifier) as compile
// definitions; nothing reads them at run time.
#include "settings/build_constants.h"

namespace quillora::settings {
namespace {

constexpr std::string_view kProductName = "Quillora";
constexpr std::string_view kVersion = QUILLORA_VERSION;
constexpr std::string_view kIdentifier = QUILLORA_IDENTIFIER;
constexpr std::string_view kDevServerUrl = QUILLORA_DEV_SERVER_URL;
constexpr std::string_view kStartUrl = QUILLORA_START_URL;
constexpr bool kDevelopmentBuild = QUILLORA_DEVELOPMENT != 0;

}  // namespace

BuildConstants compiled_build_constants() {
  return BuildConstants{kProductName,  kVersion,  kIdentifier,
                        kDevServerUrl, kStartUrl, kDevelopmentBuild};
}

AppSettings build_app_settings() { return build_app_settings_from(compiled_build_constants()); }

}  // namespace quillora::settings
