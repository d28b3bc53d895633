#include "app/app_user_model_id_win.h"

#include <shobjidl.h>
#include <windows.h>

#include "platform/text.h"
#include "settings/build_constants.h"

namespace quillora::app {

void set_app_user_model_id() {
  // Without it Windows derives an id from the program's path, which matches no shortcut, so a
  // pinned icon and the running window show as two. A failure leaves that default.
  auto id = platform::to_utf16(settings::compiled_build_constants().identifier);
  SetCurrentProcessExplicitAppUserModelID(id.c_str());
}

}  // namespace quillora::app
