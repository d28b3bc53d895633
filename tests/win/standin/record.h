// The stand-in's record: one JSON object per line, in the order things happened, written to
// calls.jsonl in the runtime folder and flushed line by line, so that a run that ends
// abruptly still leaves everything up to its last call.
//
//   {"seq":N,"object":"<name>","call":"<interface>.<method>","args":{...}}   a call of the program
//   {"seq":N,"event":"<what>", ...}                                         what the stand-in did
//
// Any thread may write to the record; a call on a runtime object from a thread other than the
// one that created the environment is itself recorded as a fault.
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

// Something a real runtime would refuse or that breaks its rules: {"event":"fault",
// "fault":<what>, ...}. Any fault fails the Wine run's checks.
void record_fault(std::string_view what, std::string_view object, std::string_view call);

// The thread that created the environment: the runtime's objects belong to it from then on.
void take_ownership_thread();
// Records a fault when the calling thread is not the owning one (before the environment
// exists, any thread is).
void check_thread(std::string_view object, std::string_view call);

// "S_OK", "E_NOINTERFACE" or "0x80004005".
std::string hresult_text(HRESULT result);

}  // namespace standin
