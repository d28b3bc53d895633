/*
 * Reads scenario.json into the failures to play and the list of steps to run. load_scenario reads
 * the whole file, parses it and passes each entry to read_step, which relies on read_kind for
 * named choices; read_hresult decodes the failure codes. The helpers throw on bad input, as does
 * the JSON library, and the one catch in load_scenario turns that into the error text of the
 * result.
 */
#include "scenario.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace standin {
namespace {

using nlohmann::json;

// Accepts a number or a string. Base 0 lets the prefix decide: "0x80004005" is read as 2147500037,
// which as a 32-bit HRESULT is -2147467259. The number 2147500037 gives the same result.
HRESULT read_hresult(const json& value) {
  if (value.is_number_integer()) return static_cast<HRESULT>(value.get<long long>());
  std::string text = value.get<std::string>();
  return static_cast<HRESULT>(std::stoul(text, nullptr, 0));
}

// An absent key gives the fallback, but a present, unknown name throws, so a misspelt scenario is
// reported instead of running with the default.
template <typename Kind>
Kind read_kind(const json& object, const char* key, Kind fallback,
               std::initializer_list<std::pair<const char*, Kind>> names) {
  if (!object.contains(key)) return fallback;
  std::string text = object.at(key).get<std::string>();
  for (const auto& [name, kind] : names) {
    if (text == name) return kind;
  }
  throw std::runtime_error(std::string("unknown ") + key + " \"" + text + "\"");
}

Step read_step(const json& entry) {
  Step step;
  // "await", "capture" and "repeat" stand beside the step's own object, not inside it.
  step.await_answer = entry.value("await", true);
  // A named copy, because items() refers to the object it came from and a temporary would be gone
  // before the loop runs.
  const json capture = entry.value("capture", json::object());
  for (const auto& [variable, member] : capture.items()) {
    step.capture.emplace_back(variable, member.get<std::string>());
  }
  // The first key found decides the kind, so an entry with both "request" and "message" is a
  // request.
  if (entry.contains("request")) {
    const json& r = entry.at("request");
    RequestStep request;
    step.name = r.value("name", "");
    // at() throws when the member is missing and value() falls back, so "uri" is required while
    // the method defaults to POST.
    request.uri = r.at("uri").get<std::string>();
    request.method = r.value("method", "POST");
    // Each header is an array of name and value, which preserves order and allows repeated names.
    for (const auto& header : r.value("headers", json::array())) {
      request.headers.emplace_back(header.at(0).get<std::string>(),
                                   header.at(1).get<std::string>());
    }
    request.body = r.value("body", "");
    request.frame = read_kind(r, "frame", FrameKind::kMain,
                              {{"main", FrameKind::kMain},
                               {"same-origin", FrameKind::kSameOrigin},
                               {"cross-origin", FrameKind::kCrossOrigin}});
    request.source = read_kind(r, "source", SourceKind::kDocument,
                               {{"document", SourceKind::kDocument},
                                {"shared-worker", SourceKind::kSharedWorker},
                                {"service-worker", SourceKind::kServiceWorker}});
    step.request = std::move(request);
  } else if (entry.contains("message")) {
    const json& m = entry.at("message");
    step.name = m.value("name", "");
    step.message = MessageStep{m.value("source", ""), m.at("text").get<std::string>()};
  } else if (entry.contains("await_script")) {
    const json& a = entry.at("await_script");
    step.name = a.value("name", "");
    step.await_script = a.at("contains").get<std::string>();
  } else if (entry.contains("await_window")) {
    const json& a = entry.at("await_window");
    step.name = a.value("name", "");
    const std::string window_class = a.at("class").get<std::string>();
    // Widens character by character without decoding, so the class name has to be plain ASCII.
    step.await_window = Step::AwaitWindow{std::wstring(window_class.begin(), window_class.end()),
                                          a.value("shown", true)};
  } else if (entry.contains("dpi_changed")) {
    const json& d = entry.at("dpi_changed");
    step.name = d.value("name", "");
    // Four numbers in RECT's order: left, top, right, bottom.
    const json& rect = d.at("rect");
    step.dpi_changed = Step::DpiChange{d.at("dpi").get<unsigned>(),
                                       RECT{rect.at(0).get<LONG>(), rect.at(1).get<LONG>(),
                                            rect.at(2).get<LONG>(), rect.at(3).get<LONG>()}};
  } else if (entry.contains("theme_change")) {
    const json& t = entry.at("theme_change");
    step.name = t.value("name", "");
    step.theme_change_to_light = t.at("apps_use_light_theme").get<int>() != 0;
  } else if (entry.contains("process_failed")) {
    const json& p = entry.at("process_failed");
    step.name = p.value("name", "");
    step.process_failed = p.at("kind").get<int>();
  } else {
    throw std::runtime_error(
        "a step is neither a request, a message, a wait nor a process failure");
  }
  return step;
}

}  // namespace

LoadedScenario load_scenario(const std::wstring& folder) {
  LoadedScenario loaded;
  std::FILE* file = _wfopen((folder + L"\\scenario.json").c_str(), L"rb");
  // A missing file is no error: the result has no steps and no error text.
  if (file == nullptr) return loaded;  // the empty page
  std::string text;
  char chunk[4096];
  for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, read);
  }
  std::fclose(file);
  try {
    json root = json::parse(text);
    if (root.contains("fail")) {
      const json& fail = root.at("fail");
      // On a const object, operator[] needs an existing key, hence the check before each lookup.
      // Keys left out keep the scenario's defaults.
      if (fail.contains("environment"))
        loaded.scenario.fail.environment = read_hresult(fail["environment"]);
      if (fail.contains("environment_call"))
        loaded.scenario.fail.environment_call = read_hresult(fail["environment_call"]);
      if (fail.contains("environment_again"))
        loaded.scenario.fail.environment_again = read_hresult(fail["environment_again"]);
      if (fail.contains("controller"))
        loaded.scenario.fail.controller = read_hresult(fail["controller"]);
      loaded.scenario.fail.document_script = fail.value("document_script", 0u);
      loaded.scenario.fail.controller_delay_ms = fail.value("controller_delay_ms", 0u);
      if (fail.contains("document_script_result"))
        loaded.scenario.fail.document_script_result = read_hresult(fail["document_script_result"]);
    }
    for (const auto& entry : root.value("steps", json::array())) {
      Step step = read_step(entry);
      const unsigned repeat = entry.value("repeat", 0u);
      // Zero or absent means once, with the name unchanged. A repeat of 1 also gives one step, but
      // with "-1" added.
      if (repeat == 0) {
        loaded.scenario.steps.push_back(std::move(step));
        continue;
      }
      // Counts from 1 so the names match the count: "ping" with a repeat of 3 becomes ping-1,
      // ping-2 and ping-3. The copies keep the captures and differ in name alone.
      for (unsigned i = 1; i <= repeat; ++i) {
        Step copy = step;
        copy.name += "-" + std::to_string(i);
        loaded.scenario.steps.push_back(std::move(copy));
      }
    }
  } catch (const std::exception& error) {
    // Failures and steps read before the exception stay in the result, so a caller has to look at
    // the error to know the scenario is incomplete.
    loaded.error = error.what();
  }
  return loaded;
}

}  // namespace standin
