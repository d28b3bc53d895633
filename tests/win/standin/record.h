// The stand-in's record: one JSON object per line, in the order things happened, written to
// calls.jsonl in the runtime folder and flushed line by line, so that a run that ends
// abruptly still leaves everything up to its last call.
//
//   {"seq":N,"object":"<name>","call":"<interface>.<method>","args":{...}}   a call of the program
//   {"seq":N,"event":"<what>", ...}                                         what the stand-in did
//
// REQUIRES: the program's main thread (the runtime's objects live on it).
#pragma once

#include <string>
#include <string_view>

#include "call_args.h"

namespace standin {

// The folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: the one that holds
// EBWebView\x64\EmbeddedBrowserWebView.dll, found from where this library was loaded.
std::wstring runtime_folder();

void record_call(std::string_view object, std::string_view call, const CallArgs& args);
void record_event(std::string_view event, const CallArgs& details);

// "S_OK", "E_NOINTERFACE" or "0x80004005".
std::string hresult_text(HRESULT result);

}  // namespace standin
