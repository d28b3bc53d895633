#include "policy/access_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "common/fatal.h"
#include "policy/allowed_operations.h"

namespace quillora::policy {
namespace {

constexpr std::string_view kStart =
    "https://quillora.app/?utm_medium=desktop&utm_source=windows&utm_term=20261215a";

url::Url parse(std::string_view text) {
  std::optional<url::Url> parsed = url::Url::parse(text);
  if (!parsed) throw std::runtime_error("test address does not parse: " + std::string(text));
  return *parsed;
}

std::unique_ptr<AccessPolicy> application_policy() {
  return AccessPolicy::build(PolicyContext::for_main_address(parse(kStart)));
}

PolicyEntry main_window_entry() {
  return PolicyEntry{LocalRule{}, {LabelPattern::compile("main").value()}, {}, std::nullopt};
}

bool in_table(std::string_view key) {
  const auto keys = allowed_operation_keys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(PolicyTable, HoldsTheEightyFourKeysEachWithTheMainWindowEntry) {
  const auto policy = application_policy();
  EXPECT_FALSE(policy->app_commands_listed());

  std::map<std::string, int> per_family;
  for (std::string_view key : allowed_operation_keys()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const std::size_t bar = key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    ++per_family[std::string(key.substr(7, bar - 7))];
  }
  const std::map<std::string, int> expected = {
      {"app", 3},       {"event", 4}, {"image", 5}, {"menu", 22},   {"path", 8},
      {"resources", 1}, {"shell", 1}, {"tray", 11}, {"webview", 4}, {"window", 25}};
  EXPECT_EQ(per_family, expected);

  // No key twice, and the map holds exactly the table.
  ASSERT_EQ(policy->allowed().size(), 84u);
  for (const auto& [key, entries] : policy->allowed()) {
    EXPECT_TRUE(in_table(key)) << key;
    ASSERT_EQ(entries.size(), 1u) << key;
    EXPECT_EQ(entries[0], main_window_entry()) << key;
  }
}

TEST(PolicyTable, EveryKeyPassesForTheMainWindowOnALocalPage) {
  const auto policy = application_policy();
  for (std::string_view key : allowed_operation_keys()) {
    const Decision d = policy->decide(key, "main", "main", parse(kStart));
    ASSERT_FALSE(d.refused()) << key;
    ASSERT_TRUE(d.entries.has_value()) << key;
    EXPECT_EQ(*d.entries, std::vector<PolicyEntry>{main_window_entry()}) << key;
  }
}

struct DecisionCase {
  std::string_view command;
  std::string_view window;
  std::string_view page;
  bool refused;
};

TEST(PolicyDecision, Cases) {
  const auto policy = application_policy();
  const DecisionCase cases[] = {
      // The application's own site, whatever the path, query, fragment or user information.
      {"plugin:window|inner_size", "main", "https://quillora.app/a/b?x=1#top", false},
      {"plugin:shell|open", "main", "https://quillora.app:443/", false},
      {"plugin:shell|open", "main", "https://user:secret@quillora.app/account", false},
      {"plugin:shell|open", "main", "https://QUILLORA.app/", false},
      {"plugin:window|internal_toggle_maximize", "main", "https://quillora.app/", false},
      // Operations the page never gets.
      {"plugin:window|set_title", "main", "https://quillora.app/", true},
      {"plugin:window|create", "main", "https://quillora.app/", true},
      {"plugin:window|close", "main", "https://quillora.app/", true},
      {"plugin:window|start_dragging", "main", "https://quillora.app/", true},
      {"plugin:webview|create_webview", "main", "https://quillora.app/", true},
      {"plugin:app|default_window_icon", "main", "https://quillora.app/", true},
      {"plugin:shell|execute", "main", "https://quillora.app/", true},
      {"plugin:shell|spawn", "main", "https://quillora.app/", true},
      {"plugin:shell|kill", "main", "https://quillora.app/", true},
      {"plugin:shell|stdin_write", "main", "https://quillora.app/", true},
      // Keys compare byte for byte.
      {"plugin:path|isAbsolute", "main", "https://quillora.app/", true},
      {"plugin:path|is_absolute", "main", "https://quillora.app/", false},
      {"plugin:Window|inner_size", "main", "https://quillora.app/", true},
      {"plugin:window|inner_size|x", "main", "https://quillora.app/", true},
      {"plugin:window|inner_size ", "main", "https://quillora.app/", true},
      {"plugin:window", "main", "https://quillora.app/", true},
      {"plugin:", "main", "https://quillora.app/", true},
      // Only "plugin:" in exactly these bytes makes a family request; anything else is an
      // application command, never checked here.
      {"Plugin:window|set_title", "main", "https://quillora.app/", false},
      // Allowed keys of families the shell lacks still pass; the bridge answers them.
      {"plugin:tray|new", "main", "https://quillora.app/", false},
      {"plugin:webview|internal_toggle_devtools", "main", "https://quillora.app/", false},
      // Other sites, and other origins of the same host, are remote.
      {"plugin:shell|open", "main", "https://example.com/", true},
      {"plugin:shell|open", "main", "http://quillora.app/", true},
      {"plugin:shell|open", "main", "https://quillora.app:8443/", true},
      {"plugin:shell|open", "main", "https://www.quillora.app/", true},
      {"plugin:shell|open", "main", "wss://quillora.app/", true},
      // The asset host is local on any port, over http only.
      {"plugin:window|inner_size", "main", "http://asset.localhost/", false},
      {"plugin:window|inner_size", "main", "http://asset.localhost:5173/index.html", false},
      {"plugin:window|inner_size", "main", "https://asset.localhost/", true},
      // The bridge's own scheme host is not an application origin.
      {"plugin:window|inner_size", "main", "http://ipc.localhost/", true},
      // Only the window "main".
      {"plugin:window|inner_size", "other", "https://quillora.app/", true},
      {"plugin:window|inner_size", "Main", "https://quillora.app/", true},
      {"plugin:window|inner_size", "", "https://quillora.app/", true},
      // The greeting is an application command: answered from every page and window.
      {"greet", "main", "https://quillora.app/", false},
      {"greet", "main", "https://example.com/", false},
      {"greet", "other", "http://ipc.localhost/", false},
  };
  for (const DecisionCase& c : cases) {
    const Decision d = policy->decide(c.command, c.window, c.window, parse(c.page));
    SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.window) + " on " +
                 std::string(c.page));
    EXPECT_EQ(d.refused(), c.refused);
    if (d.refused()) {
      EXPECT_EQ(d.refusal, "Command " + std::string(c.command) + " not allowed by ACL");
      EXPECT_FALSE(d.entries.has_value());
    } else {
      // Entries come with exactly the allowed table keys, and only those.
      EXPECT_EQ(d.entries.has_value(), in_table(c.command));
    }
  }
}

TEST(PolicyDecision, ExemptOperationIsNeverRefused) {
  const auto policy = application_policy();
  for (std::string_view page : {"https://quillora.app/", "https://example.com/"}) {
    const Decision exempt = policy->decide("plugin:__bridge|fetch", "other", "other", parse(page),
                                           Enforcement::kExempt);
    EXPECT_FALSE(exempt.refused()) << page;
    EXPECT_FALSE(exempt.entries.has_value());
    EXPECT_TRUE(policy->decide("plugin:__bridge|fetch", "main", "main", parse(page)).refused());
  }
}

// lookup() on a table of our own: entries are kept in order, web-view and window patterns
// both admit, and the origin rule decides first.
TEST(PolicyLookup, KeepsAdmittingEntriesInTableOrder) {
  const auto compile = [](std::string_view p) { return LabelPattern::compile(p).value(); };
  const PolicyEntry by_window{LocalRule{}, {compile("main")}, {}, std::nullopt};
  const PolicyEntry by_webview{LocalRule{}, {}, {compile("panel-*")}, 7};
  const PolicyEntry remote{
      RemoteRule{compile("https://partner.example/*")}, {compile("*")}, {}, std::nullopt};
  AccessPolicy::Table table;
  table["plugin:demo|op"] = {by_window, by_webview, remote};
  const AccessPolicy policy(std::move(table), false,
                            PolicyContext::for_main_address(parse(kStart)));

  const RequestOrigin local = LocalOrigin{};
  const RequestOrigin partner = RemoteOrigin{parse("https://partner.example/x")};
  const RequestOrigin stranger = RemoteOrigin{parse("https://stranger.example/")};
  using Entries = std::vector<PolicyEntry>;
  EXPECT_EQ(policy.lookup("plugin:demo|op", "main", "panel-1", local),
            (Entries{by_window, by_webview}));
  EXPECT_EQ(policy.lookup("plugin:demo|op", "other", "panel-1", local), (Entries{by_webview}));
  EXPECT_EQ(policy.lookup("plugin:demo|op", "main", "main", local), (Entries{by_window}));
  EXPECT_EQ(policy.lookup("plugin:demo|op", "main", "main", partner), (Entries{remote}));
  EXPECT_EQ(policy.lookup("plugin:demo|op", "main", "main", stranger), std::nullopt);
  EXPECT_EQ(policy.lookup("plugin:demo|op", "other", "other", local), std::nullopt);
  EXPECT_EQ(policy.lookup("plugin:demo|other", "main", "main", local), std::nullopt);
}

TEST(PolicyTable, PatternThatDoesNotCompileIsFatal) {
  const std::string_view patterns[] = {"main", "[main"};
  const PolicyRow rows[] = {{"plugin:demo|op", patterns}};
  EXPECT_THROW(AccessPolicy::from_rows(rows, PolicyContext::for_main_address(parse(kStart))),
               FatalError);
}

// Generated requests: nothing from a remote page or another window is ever allowed, and
// whatever family request is allowed is one of the table's keys.
TEST(PolicyDecision, GeneratedRequestsNeverEscapeTheTable) {
  const auto policy = application_policy();
  std::mt19937_64 random(84);
  const auto any = [&](const auto& choices) { return choices[random() % std::size(choices)]; };

  const std::string_view prefixes[] = {"plugin:", "plugin:", "Plugin:", "plugin", "", "plugin:x"};
  const std::string_view suffixes[] = {"", "", "", "|x", " ", "\n", "_", "s"};
  const std::string_view labels[] = {"main", "main", "Main", "main ", "mai", "main2", "", "other"};
  const std::string_view schemes[] = {"https", "http", "wss", "file", "ipc"};
  const std::string_view hosts[] = {
      "quillora.app",    "QUILLORA.APP",  "www.quillora.app", "quillora.app.evil.example",
      "asset.localhost", "ipc.localhost", "localhost",        "127.0.0.1",
      "example.com"};
  const std::string_view ports[] = {"", "", ":443", ":80", ":8443", ":1420"};
  const std::string_view rests[] = {"/", "/a?b#c", "/?utm_term=1", "/%2e%2e/"};
  const auto keys = allowed_operation_keys();

  for (int i = 0; i < 20000; ++i) {
    std::string command;
    switch (random() % 4) {
      case 0:
        command = std::string(any(keys));
        break;
      case 1: {
        const std::string_view key = any(keys);
        command =
            std::string(any(prefixes)) + std::string(key.substr(7)) + std::string(any(suffixes));
        break;
      }
      case 2:
        command = std::string(any(keys));
        command[random() % command.size()] ^= 0x20;  // flip one letter's case (or worse)
        break;
      default:
        command = "greet";
    }
    const std::string_view label = any(labels);
    const std::string page_text = std::string(any(schemes)) + "://" + std::string(any(hosts)) +
                                  std::string(any(ports)) + std::string(any(rests));
    const std::optional<url::Url> page = url::Url::parse(page_text);
    if (!page) continue;

    const Decision d = policy->decide(command, label, label, *page);
    // The application's own pages, stated concretely: the start address's origin, or the
    // asset host over http on any port.
    const bool local =
        (page->scheme() == "https" && page->hostname() == "quillora.app" && !page->port_number()) ||
        (page->scheme() == "http" && page->hostname() == "asset.localhost");
    SCOPED_TRACE(command + " from " + std::string(label) + " on " + page_text);
    if (!command.starts_with("plugin:")) {
      EXPECT_FALSE(d.refused());
      continue;
    }
    const bool admissible = local && label == "main" && in_table(command);
    EXPECT_EQ(!d.refused(), admissible);
    if (!d.refused()) {
      EXPECT_TRUE(in_table(command));
    }
  }
}

}  // namespace
}  // namespace quillora::policy
