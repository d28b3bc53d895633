// The texts a build compiles into the settings, and the construction from them.
//
// build_app_settings() uses compiled_build_constants(); tests call build_app_settings_from()
// with other texts to reach the construction's failures.
#pragma once

#include <string_view>

#include "settings/app_settings.h"

namespace quillora::settings {

struct BuildConstants {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view dev_server_url;
  std::string_view start_url;
  bool development_build = false;
};

// The values of this build (the start addresses and the development flag come from the
// build configuration).
BuildConstants compiled_build_constants();

// Throws FatalError when an address is not an absolute URL or the version is not a semantic
// version.
AppSettings build_app_settings_from(const BuildConstants& constants);

}  // namespace quillora::settings
