// A lock between processes: an exclusive lock on a small file beside the data it guards, which
// every process of this program takes before it reads and rewrites that data. It is advisory:
// it keeps out only those who take it too. Thread-safe, but meant for short work.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"

namespace quillora::platform {

// Runs `work` while holding the lock on `lock_path` (the file is made when missing), waiting
// while another process holds it. Fails without running `work` when the lock cannot be taken:
// "cannot lock <path>: <system message> (os error <code>)".
Result<void> with_file_lock(const std::string& lock_path,
                            const std::function<Result<void>()>& work);

}  // namespace quillora::platform
