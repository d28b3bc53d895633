// Which window or web view a window or webview operation is about, and how their values look
// on the wire.
//
// An operation applies to the window (or web view) of the calling page unless the request
// names another one by its `label`. REQUIRES: main thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "bridge/invocation.h"
#include "common/result.h"
#include "shell/backend.h"
#include "shell/shell_context.h"

namespace quillora::shell::families {

// The window labelled by the request's optional `label`, else the calling page's window.
// Fails with "window `<label>` not found" when there is no such window.
Result<NativeWindow*> target_window(ShellContext& context, const bridge::Invocation& invocation);

// The window whose web view is labelled by the request's optional `label`, else the calling
// page's. Fails with "webview `<label>` not found".
Result<NativeWindow*> target_webview(ShellContext& context, const bridge::Invocation& invocation);

// {"x": .., "y": ..}, {"width": .., "height": ..} and
// {"name": .., "size": {..}, "position": {..}, "scaleFactor": ..}; physical pixels.
nlohmann::json to_json(const PhysicalPosition& position);
nlohmann::json to_json(const PhysicalSize& size);
nlohmann::json to_json(const Monitor& monitor);
// A monitor, or null when there is none.
nlohmann::json to_json(const std::optional<Monitor>& monitor);

}  // namespace quillora::shell::families
