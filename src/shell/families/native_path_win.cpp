/*
 * Answers native_path_style() with Windows rules; a program links one such definition.
 */
#include "shell/families/path_rules.h"

namespace quillora::shell::families {

PathStyle native_path_style() { return PathStyle::kWindows; }

}  // namespace quillora::shell::families
