/*
 * Checks the settings record built from the texts and flags that are compiled into the program.
 * Some tests call build_app_settings(), which uses the constants of the current build; others fill
 * a BuildConstants themselves and pass it to build_app_settings_from(), so that addresses, version
 * and the development flag can be varied. Results are compared as text, as parsed addresses,
 * through the decisions of the access policy, and by the message of the FatalError raised for a
 * text that does not parse. The assertions at the end fix some field types at compile time, so a
 * change there stops the build and not a test.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <type_traits>

#include "common/fatal.h"
#include "policy/access_policy.h"
#include "settings/build_constants.h"
#include "settings/window_icon_pixels.h"

namespace quillora::settings {
namespace {

// The text overloads turn a field into the string that a FieldCase compares. The argument should
// be exactly a bool, a double or an optional: an int would be ambiguous between the first two, and
// a string literal would silently convert to bool and give "true".
std::string text(bool b) { return b ? "true" : "false"; }
// std::to_string writes six decimals, so 800.0 becomes "800.000000". The rows for width and height
// pass their expected number through this same function, so they do not depend on that format.
std::string text(double d) { return std::to_string(d); }
// Reports only whether a value is present, not which one. An optional bool holding false therefore
// gives "set", not "false".
template <typename T>
std::string text(const std::optional<T>& o) {
  return o ? "set" : "absent";
}

// One row of the table below. The getter returns a string whatever the field's type is, which lets
// fields of different types share one array and one comparison; the field name serves only to
// label a failure.
struct FieldCase {
  const char* field;
  std::function<std::string(const AppSettings&)> actual;
  std::string expected;
};

// Pins the value of each listed field, so a deliberate change to a compiled-in setting needs its
// row changed here too.
TEST(SettingsRecord, CompiledInValues) {
  const AppSettings s = build_app_settings();
  // Must stop the test when it fails: the window getters index windows[0] without a check of their
  // own.
  ASSERT_EQ(s.windows.size(), 1u);
  // Adapts a getter for one window to the AppSettings getter that FieldCase needs. The inner
  // lambda captures get by value because it is called in the loop at the end, long after this
  // call's parameter is gone.
  const auto w = [](std::function<std::string(const WindowSettings&)> get) {
    return [get](const AppSettings& a) { return get(a.windows[0]); };
  };
  const FieldCase cases[] = {
      {"product_name", [](auto& a) { return *a.product_name; }, "Quillora"},
      {"version", [](auto& a) { return *a.version; }, "0.1.0"},
      {"identifier", [](auto& a) { return a.identifier; }, "com.build-test-kelo.app"},
      {"windows[0].label", w([](auto& x) { return x.label; }), "main"},
      {"windows[0].create_at_start", w([](auto& x) { return text(x.create_at_start); }), "true"},
      {"windows[0].content_path", w([](auto& x) { return x.content_path; }), "index.html"},
      {"windows[0].user_agent_text", w([](auto& x) { return text(x.user_agent_text); }), "absent"},
      {"windows[0].accepts_file_drops", w([](auto& x) { return text(x.accepts_file_drops); }),
       "true"},
      {"windows[0].centred", w([](auto& x) { return text(x.centred); }), "false"},
      {"windows[0].x", w([](auto& x) { return text(x.x); }), "absent"},
      {"windows[0].y", w([](auto& x) { return text(x.y); }), "absent"},
      {"windows[0].width", w([](auto& x) { return text(x.width); }), text(800.0)},
      {"windows[0].height", w([](auto& x) { return text(x.height); }), text(600.0)},
      {"windows[0].min_width", w([](auto& x) { return text(x.min_width); }), "absent"},
      {"windows[0].min_height", w([](auto& x) { return text(x.min_height); }), "absent"},
      {"windows[0].max_width", w([](auto& x) { return text(x.max_width); }), "absent"},
      {"windows[0].max_height", w([](auto& x) { return text(x.max_height); }), "absent"},
      {"windows[0].resizable", w([](auto& x) { return text(x.resizable); }), "true"},
      {"windows[0].maximizable", w([](auto& x) { return text(x.maximizable); }), "true"},
      {"windows[0].minimizable", w([](auto& x) { return text(x.minimizable); }), "true"},
      {"windows[0].closable", w([](auto& x) { return text(x.closable); }), "true"},
      {"windows[0].title", w([](auto& x) { return x.title; }), "Quillora"},
      {"windows[0].fullscreen", w([](auto& x) { return text(x.fullscreen); }), "false"},
      {"windows[0].focused", w([](auto& x) { return text(x.focused); }), "true"},
      {"windows[0].transparent", w([](auto& x) { return text(x.transparent); }), "false"},
      {"windows[0].maximized", w([](auto& x) { return text(x.maximized); }), "false"},
      {"windows[0].visible", w([](auto& x) { return text(x.visible); }), "true"},
      {"windows[0].decorated", w([](auto& x) { return text(x.decorated); }), "true"},
      {"windows[0].bottommost", w([](auto& x) { return text(x.bottommost); }), "false"},
      {"windows[0].topmost", w([](auto& x) { return text(x.topmost); }), "false"},
      {"windows[0].on_all_workspaces", w([](auto& x) { return text(x.on_all_workspaces); }),
       "false"},
      {"windows[0].capture_protected", w([](auto& x) { return text(x.capture_protected); }),
       "false"},
      {"windows[0].hidden_from_taskbar", w([](auto& x) { return text(x.hidden_from_taskbar); }),
       "false"},
      {"windows[0].theme", w([](auto& x) { return text(x.theme); }), "absent"},
      {"windows[0].engine_flags", w([](auto& x) { return text(x.engine_flags); }), "absent"},
      {"windows[0].drop_shadow", w([](auto& x) { return text(x.drop_shadow); }), "true"},
      {"windows[0].backdrop_effects", w([](auto& x) { return text(x.backdrop_effects); }),
       "absent"},
      {"windows[0].private_browsing", w([](auto& x) { return text(x.private_browsing); }), "false"},
      {"windows[0].parent_label", w([](auto& x) { return text(x.parent_label); }), "absent"},
      {"windows[0].proxy_address", w([](auto& x) { return text(x.proxy_address); }), "absent"},
      {"windows[0].zoom_keys", w([](auto& x) { return text(x.zoom_keys); }), "false"},
      {"windows[0].browser_extensions", w([](auto& x) { return text(x.browser_extensions); }),
       "false"},
      {"inject_page_library", [](auto& a) { return text(a.inject_page_library); }, "false"},
      {"security.content_policy", [](auto& a) { return text(a.security.content_policy); },
       "absent"},
      {"security.dev_content_policy", [](auto& a) { return text(a.security.dev_content_policy); },
       "absent"},
      {"security.freeze_prototypes", [](auto& a) { return text(a.security.freeze_prototypes); },
       "false"},
      {"security.bridge_pattern",
       [](auto& a) { return text(a.security.bridge_pattern == BridgePattern::kPlain); }, "true"},
      {"security.capability_names",
       [](auto& a) { return std::to_string(a.security.capability_names.size()); }, "0"},
      {"packaging.icon_files",
       [](auto& a) {
         // Each name is followed by a semicolon, the last one included, so a single comparison
         // covers the names, their number and their order.
         std::string all;
         for (const std::string& f : a.packaging.icon_files) all += f + ";";
         return all;
       },
       "icons/32x32.png;icons/128x128.png;icons/128x128@2x.png;icons/icon.icns;icons/icon.ico;"},
      {"packaging.webview_install_mode",
       [](auto& a) {
         // Two members are folded into one text: whether the kind is the download bootstrapper,
         // then the silent flag. Another kind with silent set would give "false/true".
         const WebviewInstallMode& m = a.packaging.webview_install_mode;
         return text(m.kind == WebviewInstallMode::Kind::kDownloadBootstrapper) + "/" +
                text(m.silent);
       },
       "true/true"},
      {"feature_settings", [](auto& a) { return std::to_string(a.feature_settings.size()); }, "0"},
      {"package_identity.name", [](auto& a) { return a.package_identity.name; }, "Quillora"},
      {"package_identity.version", [](auto& a) { return a.package_identity.version.to_string(); },
       "0.1.0"},
      {"package_identity.authors", [](auto& a) { return a.package_identity.authors; }, "you"},
      {"package_identity.description length",
       [](auto& a) { return std::to_string(a.package_identity.description.size()); }, "11"},
      {"package_identity.package_name", [](auto& a) { return a.package_identity.package_name; },
       "Quillora"},
      {"page_files", [](auto& a) { return std::to_string(a.page_files.size()); }, "0"},
      {"access_policy keys",
       [](auto& a) { return std::to_string(a.access_policy->allowed().size()); }, "84"},
  };
  // EXPECT and not ASSERT, so that one run lists all the fields that differ.
  for (const FieldCase& c : cases) EXPECT_EQ(c.actual(s), c.expected) << c.field;

  // The table compared the version as written; this compares its parts. The two empty lists
  // require that there are no pre-release and no build identifiers.
  EXPECT_EQ(s.package_identity.version, (SemanticVersion{0, 1, 0, {}, {}}));
}

// The expected addresses come from parsing the build's own constants, so the test holds for
// whichever addresses a build compiles in.
TEST(SettingsRecord, StartAddressesAreTheBuildsTextsParsed) {
  const AppSettings s = build_app_settings();
  const BuildConstants constants = compiled_build_constants();
  // Both addresses are optional and are dereferenced below, so the test has to end here if either
  // is absent.
  ASSERT_TRUE(s.dev_server_url && s.start_url);
  // The parse result can be dereferenced unchecked: had the text been unparsable,
  // build_app_settings() would already have ended with a FatalError.
  EXPECT_EQ(s.dev_server_url->href(), url::Url::parse(constants.dev_server_url)->href());
  EXPECT_EQ(s.start_url->href(), url::Url::parse(constants.start_url)->href());
  EXPECT_EQ(s.development_build, constants.development_build);

  // A release address is the service's https root with the three campaign parameters in
  // order. Test builds may compile in a local address instead; only check the release form.
  if (s.start_url->scheme() == "https") {
    // regex_match must cover the whole address, so a fragment, a longer path or a fourth parameter
    // fails. The first two values are seven lower-case letters, as in "desktop"; the third is
    // eight digits and one lower-case letter.
    EXPECT_TRUE(std::regex_match(
        s.start_url->href(),
        std::regex(
            R"(https://[^/?#]+/\?utm_medium=[a-z]{7}&utm_source=[a-z]{7}&utm_term=[0-9]{8}[a-z])")))
        << s.start_url->href();
    // Stored in normalised form, which for the release address is its text unchanged,
    // query included.
    EXPECT_EQ(s.start_url->href(), constants.start_url);
  }
}

// Scheme and host become lower case, an empty path becomes "/", and port 443 is dropped because it
// is the default for https. Port 1420 stays because it is not the default for http, and the query
// is kept.
TEST(SettingsRecord, AddressesAreStoredNormalised) {
  // Filled by position: product name, version, identifier, development address, start address,
  // development flag. The two addresses stand side by side and have the same type, so swapping
  // them would still compile.
  const BuildConstants constants{"Quillora",
                                 "0.1.0",
                                 "com.build-test-kelo.app",
                                 "HTTP://LocalHost:1420",
                                 "https://Quillora.APP:443?utm_medium=desktop",
                                 false};
  const AppSettings s = build_app_settings_from(constants);
  EXPECT_EQ(s.dev_server_url->href(), "http://localhost:1420/");
  EXPECT_EQ(s.start_url->href(), "https://quillora.app/?utm_medium=desktop");
}

TEST(SettingsRecord, PackagingNamesTheIconFilesOfTheRepository) {
  const AppSettings s = build_app_settings();
  for (const std::string& file : s.packaging.icon_files) {
    // The path is joined to the source directory, so the result does not depend on where the test
    // is started. A missing file or a directory gives false, which fails this one name and lets
    // the loop go on.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(QUILLORA_SOURCE_DIR) / file))
        << file;
  }
}

// Both halves use the same two addresses and change only development_build. Which page counts as
// the application's own has to swap with that flag.
TEST(SettingsRecord, PolicyJudgesPagesAgainstTheAddressTheWindowLoads) {
  BuildConstants constants{"Quillora",
                           "0.1.0",
                           "com.build-test-kelo.app",
                           "http://localhost:1420/",
                           "https://quillora.app/?utm_medium=desktop",
                           false};
  const url::Url dev_page = *url::Url::parse("http://localhost:1420/index.html");
  const url::Url release_page = *url::Url::parse("https://quillora.app/");
  // Locality is read off a decision: the same command is asked for with the same other arguments,
  // and only the page differs. A decision that is not refused means the policy took the page as
  // local.
  const auto local = [](const AppSettings& s, const url::Url& page) {
    return !s.access_policy->decide("plugin:app|name", "main", "main", page).refused();
  };
  const AppSettings release = build_app_settings_from(constants);
  // With the flag off, pages are judged against the start address. Its query plays no part, so the
  // bare root page still matches.
  EXPECT_TRUE(local(release, release_page));
  EXPECT_FALSE(local(release, dev_page));

  constants.development_build = true;
  // The flag is read while the record is built, so it is set first and a second record is made.
  const AppSettings development = build_app_settings_from(constants);
  EXPECT_TRUE(local(development, dev_page));
  // The start address is no longer local here, although it is still compiled in: the development
  // address replaces it and is not added to it.
  EXPECT_FALSE(local(development, release_page));
}

TEST(SettingsRecord, WindowIconRefersToTheCompiledInPixels) {
  const AppSettings s = build_app_settings();
  ASSERT_TRUE(s.window_icon.has_value());
  EXPECT_EQ(s.window_icon->width, 32u);
  EXPECT_EQ(s.window_icon->height, 32u);
  // 32 rows of 32 pixels at four bytes each: 32 * 32 * 4 = 4096.
  EXPECT_EQ(s.window_icon->rgba.size(), 4096u);
  EXPECT_EQ(s.window_icon->rgba.data(), kWindowIconRgba);  // in place, not a copy
}

// A compiled-in text that does not parse ends the construction; the report names the value
// and its text. When several are bad, the one the construction reaches first is reported:
// the development address, then the start address, then the version.
TEST(SettingsRecord, UnparsableCompiledTextsAreFatal) {
  const BuildConstants good{"Quillora",
                            "0.1.0",
                            "com.build-test-kelo.app",
                            "http://localhost:1420/",
                            "https://quillora.app/",
                            false};
  // The starting point must be accepted, or the errors below could not be put down to the text
  // each case replaces.
  EXPECT_NO_THROW(build_app_settings_from(good));

  // One set of three texts and the complete message expected for it; what labels a failure.
  struct BadCase {
    const char* what;
    std::string_view dev_server_url;
    std::string_view start_url;
    std::string_view version;
    std::string_view message;
  };
  // Each row spoils one text and borrows the rest from good, except the last two, which spoil two
  // at once to show which is reported. Port 99999 is above the limit of 65535, and "quillora.app"
  // without a scheme is only a relative reference.
  const BadCase cases[] = {
      {"relative start address", good.dev_server_url, "/index.html", good.version,
       "the start address \"/index.html\" is not an absolute URL"},
      {"empty start address", good.dev_server_url, "", good.version,
       "the start address \"\" is not an absolute URL"},
      {"start address with a space in its host", good.dev_server_url, "https://quill ora.app/",
       good.version, "the start address \"https://quill ora.app/\" is not an absolute URL"},
      {"bad port in the development address", "http://localhost:99999/", good.start_url,
       good.version, "the development address \"http://localhost:99999/\" is not an absolute URL"},
      {"version with a leading zero", good.dev_server_url, good.start_url, "0.01.0",
       "the application version: \"0.01.0\" is not a semantic version"},
      {"version with four parts", good.dev_server_url, good.start_url, "0.1.0.0",
       "the application version: \"0.1.0.0\" is not a semantic version"},
      {"empty version", good.dev_server_url, good.start_url, "",
       "the application version: \"\" is not a semantic version"},
      // Order of construction.
      {"both addresses bad", "//localhost:1420/", "quillora.app", good.version,
       "the development address \"//localhost:1420/\" is not an absolute URL"},
      {"start address and version bad", good.dev_server_url, "quillora.app", "1",
       "the start address \"quillora.app\" is not an absolute URL"},
  };
  for (const BadCase& c : cases) {
    // Copied afresh for each case, so no bad text carries over into the next one.
    BuildConstants constants = good;
    constants.dev_server_url = c.dev_server_url;
    constants.start_url = c.start_url;
    constants.version = c.version;
    try {
      build_app_settings_from(constants);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.what << ": no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(std::string_view(e.what()), c.message) << c.what;
    }
  }
}

// The types the record promises its readers.
static_assert(std::is_same_v<decltype(AppSettings::product_name), std::optional<std::string>>);
// Optional in the type even though the tests above find it set, so readers have to allow for its
// absence.
static_assert(std::is_same_v<decltype(AppSettings::start_url), std::optional<url::Url>>);
// The size is a plain double while the position below is optional: a window always has a size, but
// its position may be left open.
static_assert(std::is_same_v<decltype(WindowSettings::width), double>);
static_assert(std::is_same_v<decltype(WindowSettings::x), std::optional<double>>);
// 64 bits wide, so a version number can go up to 18446744073709551615.
static_assert(std::is_same_v<decltype(SemanticVersion::major), std::uint64_t>);
static_assert(std::is_same_v<decltype(IconImage::width), std::uint32_t>);

}  // namespace
}  // namespace quillora::settings
