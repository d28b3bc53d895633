// Loading the web-platform-tests URL data as a browser's test harness sees it.
//
// The data is JSON text meant for JavaScript, so a few strings hold lone UTF-16 surrogates
// ("\uD800"). A page hands such a string to the URL parser as a USVString: each lone surrogate
// becomes U+FFFD first. The loader does the same conversion on the JSON text, which keeps
// every case (the expected results were computed that way) and gives nlohmann/json text it
// can read.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillora::url::test_data {

// Every "\uXXXX" escape that is a lone surrogate replaced by "\uFFFD"; pairs and other text
// are left alone. `replaced`, when given, receives the number of replacements.
std::string replace_lone_surrogate_escapes(std::string_view json_text, int* replaced = nullptr);

// tests/data/url/<name>, parsed after replace_lone_surrogate_escapes. Throws on a missing or
// malformed file.
nlohmann::json load_wpt_url_data(const std::string& name, int* replaced = nullptr);

}  // namespace quillora::url::test_data
