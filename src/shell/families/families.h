// The shell's built-in command families, registered in this order by the shell: path, event,
// window, webview, app, resources, image, menu.
#pragma once

#include <memory>

#include "bridge/invocation.h"

namespace quillora::shell {

class ShellContext;

std::unique_ptr<bridge::CommandFamily> make_path_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_event_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_window_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_webview_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_app_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_resources_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_image_family(ShellContext& context);
std::unique_ptr<bridge::CommandFamily> make_menu_family(ShellContext& context);

}  // namespace quillora::shell
