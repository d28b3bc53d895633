/*
 * Builds the JavaScript and the channel answer text that carry replies, data-channel entries and
 * console messages to a page. The script forms of a reply go through one helper that looks up the
 * page function and calls it or warns, while the answer forms put the id and a space before the
 * value. JSON is checked and made script-safe before it is used, and other strings enter as script
 * string literals. The only state kept is the flattened bytes decoder, made on first use.
 */
#include "bridge/page_script.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bridge/base64.h"
#include "bridge/json_text.h"
#include "bridge/page_bridge.h"
#include "common/fatal.h"

namespace quillora::bridge {

// bytes_reply.js, embedded at build time.
extern const std::string_view kBytesReplyDecoder;

namespace {

// The decoder function of bytes_reply.js on one line, without the file's leading comment (the
// function itself holds no comments).
const std::string& bytes_reply_decoder() {
  static const std::string decoder = [] {
    std::string_view source = kBytesReplyDecoder;
    // When "(function" is absent, find gives npos; the min turns that into the full length, so the
    // source becomes empty instead of being cut past its end.
    source.remove_prefix(std::min(source.find("(function"), source.size()));
    std::string line;
    for (char c : source) {
      if (c == '\n') c = ' ';
      // Line breaks have just become spaces, so indentation shrinks with them: "a;\n  b" comes out
      // as "a; b". Spaces inside string literals of the decoder would shrink too.
      if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
      line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }();
  return decoder;
}

std::string function_name(std::uint32_t id) { return "_" + std::to_string(id); }

// Calls window[<name>] with the expression `argument`, or warns when it is not a function.
std::string call_page_function(std::uint32_t id, std::string_view argument) {
  const std::string name = script_string(function_name(id));
  std::string script = "(function(){var f=window[" + name + "];if(typeof f===\"function\"){f(";
  // Inserted as code, without quoting, so callers must pass a finished expression: a checked JSON
  // literal or the decoder call.
  script += argument;
  script += ");}else{console.warn(" + script_string(missing_callback_warning(id)) + ");}})();";
  return script;
}

// `json_text` made safe to hand to a page, or an error message in its place when it is not JSON.
std::string page_value_text(std::string_view json_text) {
  // Empty text is not JSON either, so it also becomes the error string. The page function is still
  // called then, with that string as its value.
  if (!nlohmann::json::accept(json_text)) {
    return script_string("the command gave a reply that is not JSON");
  }
  return script_safe(json_text);
}

}  // namespace

std::string missing_callback_warning(std::uint32_t id) {
  return "[Quillora] Couldn't find callback id " + std::to_string(id) +
         ". This happens when the page was reloaded while a command was still running.";
}

std::string missing_callback_script(std::uint32_t id) {
  return "console.warn(" + script_string(missing_callback_warning(id)) + ");";
}

std::string callback_script(std::uint32_t id, std::string_view json_text) {
  return call_page_function(id, page_value_text(json_text));
}

std::string callback_answer(std::uint32_t id, std::string_view json_text) {
  return std::to_string(id) + " " + page_value_text(json_text);
}

std::string bytes_callback_answer(std::uint32_t id, const Bytes& bytes) {
  std::string text = std::to_string(id) + " ";
  text += wire::kBytesAnswer;
  append_base64(text, bytes);
  return text;
}

std::string bytes_callback_script(std::uint32_t id, const Bytes& bytes) {
  std::string argument(bytes_reply_decoder());
  argument += "(\"";
  // Base64 text holds no quotes, backslashes or line breaks, so plain quotes around it are enough.
  argument += to_base64(bytes);
  argument += "\")";
  return call_page_function(id, argument);
}

std::string with_bridge_global(std::string_view script, std::string_view file) {
  constexpr std::string_view kMark = "@BRIDGE_GLOBAL_OBJECT@";
  std::string filled(script);
  std::size_t at = filled.find(kMark);
  if (at == std::string::npos) throw FatalError(std::string(file) + " lost its global object mark");
  // The search resumes after the name just written: a mark at 10 is replaced by 19 characters and
  // the next search starts at 29.
  for (; at != std::string::npos; at = filled.find(kMark, at + wire::kGlobalObject.size())) {
    filled.replace(at, kMark.size(), wire::kGlobalObject);
  }
  return filled;
}

std::string data_channel_script(std::uint32_t callback, std::uint64_t data_id) {
  nlohmann::json headers = nlohmann::json::object();
  // Sent as decimal text because header values are strings; a JavaScript number would also lose
  // digits of ids above 2^53.
  headers[std::string(wire::kChannelIdHeader)] = std::to_string(data_id);
  std::string script = "(function(){window[" + script_string(wire::kGlobalObject) + "].invoke(";
  script += script_string(wire::kDataChannelFetch);
  script += ",null,{headers:" + script_safe(to_json_text(headers)) + "}).then(function(v){";
  // The page function is looked up only once the data has arrived.
  script += "var f=window[" + script_string(function_name(callback)) + "];";
  script += "if(typeof f===\"function\"){f(v);}else{console.warn(" +
            script_string(missing_callback_warning(callback)) + ");}";
  // Passed as the second argument of then, so it sees a failed fetch but not an exception thrown
  // by the page function itself.
  script +=
      "},function(e){console.error(" +
      script_string("[Quillora] failed to fetch the reply data " + std::to_string(data_id) + ":") +
      ",e);});})();";
  return script;
}

std::string console_error_script(std::string_view message) {
  return "console.error(" + script_string(message) + ")";
}

}  // namespace quillora::bridge
