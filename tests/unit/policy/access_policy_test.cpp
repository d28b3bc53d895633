#include "policy/access_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <variant>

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

// The allowed operations as the product grants them, family by family, written out here
// independently of the code's table so that a misspelt, missing or extra key shows up.
const std::map<std::string, std::vector<std::string_view>>& expected_operations() {
  static const std::map<std::string, std::vector<std::string_view>> kExpected = {
      {"app", {"name", "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new",
        "create_default",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "set_as_app_menu",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_as_help_menu_for_nsapp",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "is_checked",
        "set_checked",
        "set_icon"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "primary_monitor",
        "monitor_from_point",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "outer_position",
        "inner_size",
        "outer_size",
        "scale_factor",
        "theme",
        "title",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "internal_toggle_maximize"}},
  };
  return kExpected;
}

TEST(PolicyTable, HoldsExactlyTheAllowedOperationsGroupedByFamily) {
  // The code's table, read back family by family in its own order.
  std::map<std::string, std::vector<std::string_view>> actual;
  std::vector<std::string> family_order;
  for (std::string_view key : allowed_operation_keys()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const std::size_t bar = key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    const std::string family(key.substr(7, bar - 7));
    if (family_order.empty() || family_order.back() != family) family_order.push_back(family);
    actual[family].push_back(key.substr(bar + 1));
  }
  EXPECT_EQ(actual, expected_operations());
  // Grouped: each family forms one run of the table.
  EXPECT_EQ(family_order.size(), expected_operations().size());

  std::size_t total = 0;
  for (const auto& [family, operations] : expected_operations()) total += operations.size();
  EXPECT_EQ(total, 84u);
}

TEST(PolicyTable, EveryKeyHasTheOneLocalMainWindowEntry) {
  const auto policy = application_policy();
  EXPECT_FALSE(policy->app_commands_listed());
  EXPECT_TRUE(policy->context().application_schemes.empty());
  ASSERT_EQ(policy->allowed().size(), 84u);  // no key twice
  for (const auto& [key, entries] : policy->allowed()) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(in_table(key));
    ASSERT_EQ(entries.size(), 1u);
    const PolicyEntry& entry = entries[0];
    EXPECT_TRUE(std::holds_alternative<LocalRule>(entry.origin_rule));
    ASSERT_EQ(entry.window_patterns.size(), 1u);
    EXPECT_EQ(entry.window_patterns[0].text(), "main");
    EXPECT_TRUE(entry.webview_patterns.empty());
    EXPECT_FALSE(entry.scope_ref.has_value());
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
      // The shell serves nothing under the asset host: whoever listens there is remote.
      {"plugin:window|inner_size", "main", "http://asset.localhost/", true},
      {"plugin:path|resolve_directory", "main", "http://asset.localhost:5173/index.html", true},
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
    // The application's own pages, stated concretely: the start address's origin only.
    const bool local =
        page->scheme() == "https" && page->hostname() == "quillora.app" && !page->port_number();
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

// The table's entries name windows only: the calling web view's label never stands in for
// the window's.
TEST(PolicyDecision, OnlyTheHostingWindowsLabelCounts) {
  const auto policy = application_policy();
  const url::Url page = parse(kStart);
  EXPECT_FALSE(policy->decide("plugin:window|title", "main", "other", page).refused());
  EXPECT_TRUE(policy->decide("plugin:window|title", "other", "main", page).refused());
}

// The refusal names the command exactly as the page sent it, whatever its bytes.
TEST(PolicyDecision, RefusalTextKeepsTheCommandsBytes) {
  const auto policy = application_policy();
  const std::string commands[] = {
      std::string("plugin:window|set_title\0x", 25),
      "plugin:window|set_title\n\"quoted\"",
      "plugin:window|inner_size\xC3\xA9",
      "plugin:\xFF\xFE",
      "plugin:window|" + std::string(4096, 'x'),
  };
  for (const std::string& command : commands) {
    const Decision d = policy->decide(command, "main", "main", parse(kStart));
    ASSERT_TRUE(d.refused()) << command;
    EXPECT_EQ(d.refusal, "Command " + command + " not allowed by ACL");
  }
}

// Many threads deciding at once get the answers one thread gets alone. Run under the
// sanitizer presets, this also shows that a decision touches no unguarded shared state.
TEST(PolicyDecision, ConcurrentDecisionsAgreeWithSerialOnes) {
  const auto policy = application_policy();
  struct Request {
    std::string command;
    std::string window;
    url::Url page;
  };
  std::vector<Request> requests;
  const std::string_view pages[] = {"https://quillora.app/x", "https://example.com/",
                                    "http://asset.localhost:9/"};
  const std::string_view windows[] = {"main", "other"};
  std::vector<std::string> commands(allowed_operation_keys().begin(),
                                    allowed_operation_keys().end());
  commands.insert(commands.end(), {"plugin:window|set_title", "greet", "plugin:shell|spawn"});
  for (const std::string& command : commands) {
    for (std::string_view window : windows) {
      for (std::string_view page : pages) {
        requests.push_back({command, std::string(window), parse(page)});
      }
    }
  }
  std::vector<bool> serial;
  for (const Request& r : requests) {
    serial.push_back(policy->decide(r.command, r.window, r.window, r.page).refused());
  }

  constexpr int kThreads = 8;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          // Each thread walks the requests from its own starting point.
          const std::size_t at = (i + static_cast<std::size_t>(t) * 97) % requests.size();
          const Request& r = requests[at];
          if (policy->decide(r.command, r.window, r.window, r.page).refused() != serial[at]) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace quillora::policy
