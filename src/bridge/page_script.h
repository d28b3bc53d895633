// The scripts the native side evaluates in a page to deliver replies.
//
// Every value a page sent, and every reply, enters these scripts only as a script-safe JSON
// literal, and ids are numbers formatted here, so nothing a page sends can change what the
// script does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/request.h"

namespace quillora::bridge {

// The console warning for a reply whose page function is gone (the page was reloaded while the
// command was running). The bootstrap script writes the same text.
std::string missing_callback_warning(std::uint32_t id);
// Writes that warning to the console of the document now shown, and nothing else: for a reply
// whose document is gone, whose value must not reach the document that replaced it.
std::string missing_callback_script(std::uint32_t id);

// Calls window["_<id>"] with the value of `json_text`, or warns on the console when there is no
// such function. Text that is not valid JSON is replaced by an error message.
std::string callback_script(std::uint32_t id, std::string_view json_text);

// The same call as callback_script, as the answer text a message channel with its own answer
// hands back to the bootstrap: "<id> <JSON text>", the JSON text read with JSON.parse there.
std::string callback_answer(std::uint32_t id, std::string_view json_text);

// The bytes value for window["_<id>"] as a channel's answer: "<id> base64:<base64 text>", which
// the bootstrap hands to the page function as an ArrayBuffer.
std::string bytes_callback_answer(std::uint32_t id, const Bytes& bytes);

// Calls window["_<id>"] with an ArrayBuffer holding `bytes`, the same type a bytes reply has on
// the scheme transport. The bytes travel as base64 text that the script decodes itself.
std::string bytes_callback_script(std::uint32_t id, const Bytes& bytes);

// Fetches data-channel entry `data_id` with the bridge's own invoke and hands the value to
// window["_<callback>"]; a failed fetch goes to the console.
std::string data_channel_script(std::uint32_t callback, std::uint64_t data_id);

// Page scripts kept in .js files name the bridge's global object through the mark
// "@BRIDGE_GLOBAL_OBJECT@" (as window["@BRIDGE_GLOBAL_OBJECT@"]), so that the name has one home,
// wire::kGlobalObject. Returns `script` with the name written in for every mark. A script
// without the mark was changed wrongly: FatalError "<file> lost its global object mark".
std::string with_bridge_global(std::string_view script, std::string_view file);

// "console.error(<message as a JSON string>)".
std::string console_error_script(std::string_view message);

}  // namespace quillora::bridge
