// Window icons from the settings' RGBA pictures. Internal to src/shell/win.
#pragma once

#include <windows.h>

#include "settings/app_settings.h"

namespace quillora::shell::win {

// A 32-bit icon of `size` by `size` pixels with the picture's alpha, the picture scaled to it
// (averaged over the pixels each one covers); null when the system cannot make one. The caller
// destroys it with DestroyIcon.
HICON make_icon(const settings::IconImage& image, int size);

// The sizes of the title bar's (small) and the task bar's (big) icon at `dpi`.
int small_icon_size(UINT dpi);
int big_icon_size(UINT dpi);

}  // namespace quillora::shell::win
