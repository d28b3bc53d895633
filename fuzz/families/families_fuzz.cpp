// Random sequences of operations of every built-in family, sent through the whole bridge (key
// check, policy, scheme decoding, dispatch, reply) from the page of a fake window "main".
//
// The input is a program: each step names an operation key (the policy's table, the greeting,
// a few refused keys) and builds its arguments from a small set of argument names and values;
// resource ids come from earlier replies, so that steps build on each other (menus inside
// menus, images as icons, listeners). Each call must answer within kCallBound: a call that
// takes longer ends the run like a crash, so a hang is found as surely as a fault.
//
// Input format, one step after another: [operation] [argument count] then per argument
// [name] [value kind] [value bytes...]. One operation number past the keys means "play the
// step before again, [count] times": short inputs can then make long sequences (a page does
// that with a loop). Bytes past the end read as zero.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/json_text.h"
#include "bridge/page_bridge.h"
#include "policy/access_policy.h"
#include "policy/allowed_operations.h"
#include "settings/build_constants.h"
#include "shell/builtin_families.h"
#include "shell/families/event_hub.h"
#include "shell/families/resource_table.h"
#include "shell/menu/menu_model.h"
#include "shell/window_listeners.h"
#include "url/utf8.h"

namespace quillora::fuzzing {
namespace {

using shell::menu::MenuNode;

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kPageOrigin = "http://127.0.0.1:1420";
// Far above what any operation needs (a millisecond or so, sanitizers included).
constexpr auto kCallBound = std::chrono::seconds(2);

// --- the per-call time bound ---------------------------------------------------------------

class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) { thread_.detach(); }
  // `command` outlives the call: it is one of the run's operation keys.
  void arm(const std::string& command) {
    std::lock_guard lock(mutex_);
    command_ = &command;
    deadline_ = std::chrono::steady_clock::now() + kCallBound;
    armed_ = true;
  }
  void disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  void watch() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::lock_guard lock(mutex_);
      if (armed_ && std::chrono::steady_clock::now() > deadline_) {
        std::fprintf(stderr, "==families_fuzz== call %s took longer than %lld s: a hang\n",
                     command_->c_str(), static_cast<long long>(kCallBound.count()));
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  const std::string* command_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  std::thread thread_;
};

// --- a fake window and shell ---------------------------------------------------------------

// The settings are read-only to every family: built once for the whole run. Built anew for each
// input they were most of a short input's work, and the code that builds them added thousands of
// coverage features to every run for the fuzzer to count, none of them about the input.
const settings::AppSettings& shared_settings() {
  static const auto* settings = new settings::AppSettings(
      settings::build_app_settings_from({"Quillora", "0.1.0", "com.build-test-kelo.app",
                                         "http://localhost:1420/", "https://quillora.app/"}));
  return *settings;
}

class Page final : public bridge::PageConnection {
 public:
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return true; }
  // Event deliveries and the like: every script must be valid UTF-8 text.
  void evaluate_script(const std::string& script) override {
    if (url::replace_invalid_utf8(script) != script) std::abort();
  }

 private:
  std::string label_ = "main";
};

// Walks a menu the way the backends draw one: recursively, item by item.
std::size_t draw(const MenuNode& menu) {
  std::size_t drawn = 0;
  for (const auto& item : menu.items()) drawn += 1 + draw(*item);
  return drawn;
}

class Window final : public shell::NativeWindow {
 public:
  const std::string& label() const override { return label_; }
  std::shared_ptr<bridge::PageConnection> page() override { return page_; }
  std::string title() const override { return "Quillora"; }
  shell::PhysicalPosition inner_position() const override { return {10, 40}; }
  shell::PhysicalPosition outer_position() const override { return {10, 10}; }
  shell::PhysicalSize inner_size() const override { return {800, 600}; }
  shell::PhysicalSize outer_size() const override { return {800, 630}; }
  double scale_factor() const override { return 1.5; }
  bool dark_theme() const override { return false; }
  std::optional<shell::Monitor> current_monitor() const override {
    return shell::Monitor{"screen", {0, 0}, {1920, 1080}, 1.5};
  }
  shell::PhysicalPosition webview_position() const override { return {0, 0}; }
  shell::PhysicalSize webview_size() const override { return {800, 600}; }
  bool is_closable() const override { return true; }
  bool is_decorated() const override { return true; }
  bool is_enabled() const override { return true; }
  bool is_focused() const override { return true; }
  bool is_fullscreen() const override { return false; }
  bool is_maximizable() const override { return true; }
  bool is_maximized() const override { return maximized_; }
  bool is_minimizable() const override { return true; }
  bool is_minimized() const override { return false; }
  bool is_resizable() const override { return true; }
  bool is_visible() const override { return true; }
  void toggle_maximize() override { maximized_ = !maximized_; }
  void minimize() override {}
  void set_fullscreen(bool) override {}
  void close() override {}
  void run_editing_command(shell::EditingCommand) override {}
  void show_about(const std::string&) override {}
  void set_menu_bar(std::shared_ptr<MenuNode> menu) override {
    if (menu) drawn_ += draw(*menu);
  }
  void popup_menu(std::shared_ptr<MenuNode> menu, std::optional<shell::PhysicalPosition>) override {
    drawn_ += draw(*menu);
  }

 private:
  std::string label_ = "main";
  std::shared_ptr<Page> page_ = std::make_shared<Page>();
  bool maximized_ = false;
  std::size_t drawn_ = 0;
};

class Backend final : public shell::Backend {
 public:
  Result<void> init() override { return {}; }
  bridge::SchemeForm scheme_form() const override { return bridge::SchemeForm::kCustomScheme; }
  std::string message_channel_script() const override { return {}; }
  Result<shell::NativeWindow*> create_window(const shell::WindowPlan&,
                                             shell::WindowEvents) override {
    return make_error("no new windows while fuzzing");
  }
  int run(std::function<void()>) override { return 0; }
  void exit(int) override {}
  void post_to_main(std::function<void()>) override {}
  std::vector<shell::Monitor> monitors() const override {
    return {shell::Monitor{"screen", {0, 0}, {1920, 1080}, 1.5}};
  }
  std::optional<shell::Monitor> primary_monitor() const override { return monitors().front(); }
  std::optional<shell::Monitor> monitor_from_point(shell::PhysicalPosition point) const override {
    if (point.x < 0 || point.y < 0 || point.x >= 1920 || point.y >= 1080) return std::nullopt;
    return monitors().front();
  }
  shell::PhysicalPosition cursor_position() const override { return {12, 34}; }
};

// The shell around one window. Tasks posted to the main thread run after the current call.
class Shell final : public shell::ShellContext {
 public:
  const settings::AppSettings& settings() const override { return shared_settings(); }
  shell::Backend& backend() override { return backend_; }
  shell::WorkerPool& workers() override { return workers_; }
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  Result<shell::NativeWindow*> create_window(shell::WindowPlan) override {
    return make_error("no new windows while fuzzing");
  }
  shell::NativeWindow* window(std::string_view label) override {
    return label == window_.label() ? &window_ : nullptr;
  }
  std::vector<shell::NativeWindow*> windows() override { return {&window_}; }
  void emit_event(std::string_view event, std::string_view payload_json,
                  std::string_view target) override {
    events_.emit_from_shell(event, payload_json, target);
  }
  shell::families::EventHub& events() override { return events_; }
  shell::families::ResourceTable& resources() override { return resources_; }
  void add_window_listener(std::shared_ptr<shell::WindowListener> listener) override {
    window_listeners_.add(std::move(listener));
  }
  void add_page_script(std::string) override {}

  void run_posted() {
    for (;;) {
      std::vector<std::function<void()>> tasks;
      {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
      }
      if (tasks.empty()) return;
      for (auto& task : tasks) task();
    }
  }

  Window window_;

 private:
  Backend backend_;
  shell::WorkerPool workers_{1};
  shell::families::EventHub events_;
  shell::families::ResourceTable resources_;
  shell::WindowListeners window_listeners_;
  std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

// --- the program the input describes -------------------------------------------------------

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::size_t at() const { return at_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text(std::size_t length) {
    std::string out;
    while (out.size() < length && at_ < size_) out += static_cast<char>(data_[at_++]);
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::vector<std::string> operation_keys() {
  std::vector<std::string> keys;
  for (std::string_view key : policy::allowed_operation_keys()) keys.emplace_back(key);
  for (std::string_view key : {"greet", "plugin:window|set_title", "plugin:__bridge|fetch"}) {
    keys.emplace_back(key);
  }
  return keys;
}

constexpr std::string_view kNames[] = {
    "rid",     "items",       "kind",      "id",         "text",  "index",    "item",   "enabled",
    "checked", "accelerator", "icon",      "predefined", "event", "payload",  "target", "handler",
    "path",    "paths",       "directory", "label",      "ext",   "position", "width",  "height",
    "rgba",    "name",        "bytes",     "x",          "y",     "value",    "size",   "with"};
constexpr std::string_view kWords[] = {"menu",
                                       "submenu",
                                       "item",
                                       "check_item",
                                       "icon_item",
                                       "predefined",
                                       "separator",
                                       "copy",
                                       "quit",
                                       "about",
                                       "main",
                                       "other",
                                       "menu-event",
                                       "drag-drop",
                                       "ping",
                                       "home",
                                       "app_data",
                                       "temp",
                                       "resource",
                                       "Ctrl+K",
                                       "CmdOrCtrl+Shift+Z",
                                       "F24",
                                       "/a/b/c.txt",
                                       "..",
                                       "a/../../b",
                                       "",
                                       "x.tar.gz",
                                       "C:\\x\\y",
                                       "\xC3\xA9",
                                       "\xF0\x9F\x98\x80",
                                       "</script>",
                                       "\xE2\x80\xA8"};

// Numbers the page got back, latest last: resource ids, listener ids and the like. A reply
// gives one when it is an unsigned integer, or an object whose "rid" member is one. Only replies
// that name "rid" are read as JSON: reading every reply with the JSON reader was 7 % of the
// run, for values the page never keeps.
void remember_numbers(std::string_view reply, std::vector<std::uint64_t>& numbers) {
  if (reply.empty()) return;
  if (reply.front() >= '0' && reply.front() <= '9') {
    // JSON's unsigned integers: digits alone, no leading zero, within 64 bits.
    if (reply.size() > 1 && reply.front() == '0') return;
    std::uint64_t number = 0;
    const auto [end, status] = std::from_chars(reply.data(), reply.data() + reply.size(), number);
    if (status == std::errc() && end == reply.data() + reply.size()) numbers.push_back(number);
    return;
  }
  if (reply.front() != '{' || reply.find("\"rid\"") == std::string_view::npos) return;
  auto value = bridge::parse_json(reply);
  if (value && value->is_object() && value->contains("rid") &&
      (*value)["rid"].is_number_unsigned()) {
    numbers.push_back((*value)["rid"].get<std::uint64_t>());
  }
}

std::uint64_t recent(const std::vector<std::uint64_t>& numbers, std::uint8_t back) {
  if (numbers.empty()) return back;
  return numbers[numbers.size() - 1 - back % numbers.size()];
}

// The arguments are written as JSON text directly, as nlohmann::json's dump writes the same
// values (members in name order, the last of a repeated name kept, bytes that are not UTF-8
// replaced by U+FFFD): building a JSON value only to write it out was a twentieth of the run.
void put_number(std::string& out, std::int64_t number) { out += std::to_string(number); }
void put_unsigned(std::string& out, std::uint64_t number) { out += std::to_string(number); }

void put_double(std::string& out, double number) {
  char text[32];
  const auto [end, status] = std::to_chars(std::begin(text), std::end(text), number);
  (void)status;
  const std::string_view written(text, static_cast<std::size_t>(end - text));
  out += written;
  // Whole numbers stay floating-point numbers for the reader, as the dump writes them.
  if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void put_string(std::string& out, std::string_view bytes) {
  const std::string repaired =
      url::is_valid_utf8(bytes) ? std::string(bytes) : url::replace_invalid_utf8(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : repaired) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 15];
          out += kHex[c & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// One argument value as JSON text, of the kind and from the bytes `in` gives.
void put_value(std::string& out, Reader& in, const std::vector<std::uint64_t>& numbers) {
  switch (in.byte() % 10) {
    case 0:
      put_unsigned(out, recent(numbers, in.byte()));
      return;
    case 1: {
      out += '[';
      for (int n = in.byte() % 5; n > 0; --n) {
        put_unsigned(out, recent(numbers, in.byte()));
        if (n > 1) out += ',';
      }
      out += ']';
      return;
    }
    case 2:
      put_string(out, kWords[in.byte() % std::size(kWords)]);
      return;
    case 3:
      put_number(out, static_cast<std::int8_t>(in.byte()));
      return;
    case 4:
      out += (in.byte() & 1) != 0 ? "true" : "false";
      return;
    case 5:
      out += "null";
      return;
    case 6:
      put_string(out, in.text(in.byte() % 33));  // any bytes, also ones that are not UTF-8
      return;
    case 7: {
      const double a = static_cast<std::int8_t>(in.byte()) * 16.5;
      const double b = static_cast<std::int8_t>(in.byte()) * 16.5;
      out += "{\"height\":";
      put_double(out, b);
      out += ",\"width\":";
      put_double(out, a);
      out += ",\"x\":";
      put_double(out, a);
      out += ",\"y\":";
      put_double(out, b);
      out += '}';
      return;
    }
    case 8: {
      out += '[';
      for (int n = in.byte() % 17; n > 0; --n) {
        put_unsigned(out, in.byte());
        if (n > 1) out += ',';
      }
      out += ']';
      return;
    }
    default: {  // one earlier id, several times over
      const int n = in.byte() % 5;
      const std::uint64_t id = recent(numbers, in.byte());
      out += '[';
      for (int i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        put_unsigned(out, id);
      }
      out += ']';
    }
  }
}

// The arguments object of one call: up to four members, each a name and a value.
std::string arguments_from(Reader& in, const std::vector<std::uint64_t>& numbers) {
  std::pair<std::string_view, std::string> members[4];
  std::size_t count = 0;
  for (int n = in.byte() % 5; n > 0; --n) {
    const std::string_view name = kNames[in.byte() % std::size(kNames)];
    std::string value;
    put_value(value, in, numbers);
    auto* same = std::find_if(members, members + count,
                              [&](const auto& member) { return member.first == name; });
    if (same == members + count) ++count;
    *same = {name, std::move(value)};
  }
  std::sort(members, members + count,
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = "{";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += members[i].first;
    out += "\":";
    out += members[i].second;
  }
  out += '}';
  return out;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the page's bootstrap sends with every call. Built once: the decoder asks for headers one
// by one, and a list made anew for each question was a sixth of the run's processor time.
const Headers& page_headers() {
  static const auto* headers = new Headers{{"Content-Type", "application/json"},
                                           {"Origin", std::string(kPageOrigin)},
                                           {"Quillora-Invoke-Key", std::string(kKey)},
                                           {"Quillora-Callback", "1"},
                                           {"Quillora-Error", "2"}};
  return *headers;
}

class Request final : public bridge::SchemeRequest {
 public:
  Request(const std::string& path, std::string body) : path_(path), body_(std::move(body)) {}
  std::string method() const override { return "POST"; }
  std::string path() const override { return path_; }
  std::optional<std::string> header(std::string_view name) const override {
    for (const auto& [key, value] : page_headers()) {
      if (key.size() == name.size() &&
          std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          })) {
        return value;
      }
    }
    return std::nullopt;
  }
  Headers headers() const override { return page_headers(); }
  std::optional<bridge::Bytes> body(std::size_t limit) override {
    if (body_.size() > limit) return std::nullopt;
    return bridge::Bytes(body_.begin(), body_.end());
  }

 private:
  const std::string& path_;
  std::string body_;
};

std::string percent_encoded(std::string_view command) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : command) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void play(const std::uint8_t* data, std::size_t size) {
  static Watchdog& watchdog = *new Watchdog;
  static const std::vector<std::string> keys = operation_keys();
  // The request path of each key, percent-encoded as the page's bootstrap sends it.
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> encoded;
    for (const auto& key : keys) encoded.push_back(percent_encoded(key));
    return encoded;
  }();
  static const auto* policy =
      policy::AccessPolicy::build(
          policy::PolicyContext::for_main_address(url::Url::parse(std::string(kPageOrigin) + "/")))
          .release();

  // libFuzzer runs an empty input before any other and keeps no coverage of it: that one builds
  // the read-only parts above and the settings. An empty input makes no call, so it stops here;
  // the bridge is built by the first input that counts, whose coverage then shows its code as
  // it did when every input built a bridge of its own.
  (void)shared_settings();
  if (size == 0) return;

  // The bridge is built once for the run, like the policy: building it (its page script above
  // all) was a tenth of a short input's processor time. It keeps nothing from one scheme
  // request to the next: its one store, the data channel, is filled only by posted messages,
  // which this target never sends, so every input meets the bridge as new. The shell, the
  // families and the registry are the input's own: the bridge finds them through `families`,
  // whose registry is made anew in place for each input, and `current_shell`.
  static std::optional<bridge::FamilyRegistry> families;
  static Shell* current_shell = nullptr;
  static bridge::PageBridge& bridge = [&]() -> bridge::PageBridge& {
    // The application's commands are not the families' business: none is known here.
    static const bridge::CommandHandler handler = [](bridge::Invocation&) { return false; };
    families.emplace();
    bridge::BridgeConfig config;
    config.invoke_key = std::string(kKey);
    config.policy = policy;
    config.families = &*families;
    config.command_handler = &handler;
    config.post_to_main = [](std::function<void()> task) {
      current_shell->post_to_main(std::move(task));
    };
    return *new bridge::PageBridge(std::move(config));
  }();

  Shell shell;
  current_shell = &shell;
  families.emplace();
  for (auto& family : shell::make_builtin_families(shell)) (void)families->add(std::move(family));
  (void)families->add(bridge.make_data_channel_family());
  // The families hold the shell: they go first, before the next input's.
  struct Release {
    ~Release() {
      families.reset();
      current_shell = nullptr;
    }
  } release;

  std::vector<std::uint64_t> numbers;
  // One call: the operation and its arguments as `in` describes them.
  auto call = [&](std::size_t operation, Reader& in) {
    const std::string& command = keys[operation];
    Request request(paths[operation], arguments_from(in, numbers));
    int answers = 0;
    std::optional<bridge::SchemeResponse> answer;
    watchdog.arm(command);
    bridge.handle_scheme_request(shell.window_.page(), request,
                                 [&](bridge::SchemeResponse response) {
                                   ++answers;
                                   answer = std::move(response);
                                 });
    shell.run_posted();
    watchdog.disarm();
    if (answers > 1) std::abort();  // one request, at most one answer
    if (answer && answer->status == 200) {
      remember_numbers(
          std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()),
          numbers);
    }
  };

  Reader in(data, size);
  std::optional<std::size_t> last_operation;
  std::size_t last_start = 0;
  std::size_t last_end = 0;
  for (int step = 0; step < 512 && !in.done(); ++step) {
    const std::size_t operation = in.byte() % (keys.size() + 1);
    if (operation < keys.size()) {
      last_start = in.at();
      call(operation, in);
      last_operation = operation;
      last_end = in.at();
      continue;
    }
    const int count = in.byte() % 64;
    for (int again = 0; again < count && last_operation; ++again) {
      Reader same(data + last_start, last_end - last_start);
      call(*last_operation, same);
    }
  }
}

}  // namespace
}  // namespace quillora::fuzzing

// AddressSanitizer keeps freed memory out of use for a while (its quarantine, 256 MiB by
// default) to catch uses after free. A use is still caught while the block is among the last
// 16 MiB freed, which covers a call and the calls before it in an input, while the smaller
// quarantine lets freed memory be reused instead of new pages being faulted in: about 40 %
// less processor time per input, and a quarter of the memory.
// Every allocation also records the stack it came from, for the report of a use after free;
// 8 frames instead of 30 name the caller that matters and save a few percent of the run. To
// read a report with whole stacks, replay the input with ASAN_OPTIONS=malloc_context_size=30
// (ASAN_OPTIONS wins over these defaults).
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=8";
}

// libFuzzer's entropic scheduling keeps a count for every coverage feature an input reaches.
// Every input here runs the whole bridge, so each one reaches tens of thousands of features, and
// that bookkeeping took about 60 % of the run's processor time: the target runs without it
// (inputs about 2.7 times as fast, the same coverage). It comes first in the arguments, so an
// -entropic=1 given on the command line still wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments;
  static char entropic_off[] = "-entropic=0";
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, entropic_off);
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillora::fuzzing::play(data, size);
  return 0;
}
