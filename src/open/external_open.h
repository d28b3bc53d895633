// The external-open feature: family "shell" with its one operation "open", and the
// LinkInterceptor script for every document.
#pragma once

#include <memory>

#include "shell/feature.h"

namespace quillora::open {

// The feature the application registers at start-up. Its set-up compiles ExternalOpenRule;
// each open request then runs on the shell's worker pool and answers null or an error text.
std::unique_ptr<shell::Feature> make_external_open_feature();

}  // namespace quillora::open
