/*
 * Calls each family's factory with the same shell context and hands the caller sole ownership of
 * the results.
 */
#include "shell/builtin_families.h"

#include "shell/families/families.h"

namespace quillora::shell {

std::vector<std::unique_ptr<bridge::CommandFamily>> make_builtin_families(ShellContext& context) {
  std::vector<std::unique_ptr<bridge::CommandFamily>> families;
  families.push_back(make_path_family(context));
  // Also adds a window listener and a page script to `context`, so a second call would add both
  // again.
  families.push_back(make_event_family(context));
  families.push_back(make_window_family(context));
  families.push_back(make_webview_family(context));
  families.push_back(make_app_family(context));
  families.push_back(make_resources_family(context));
  families.push_back(make_image_family(context));
  families.push_back(make_menu_family(context));
  return families;
}

}  // namespace quillora::shell
