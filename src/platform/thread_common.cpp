/*
 * Each thread owns its copy of the name, so access needs no lock.
 */
#include "platform/thread.h"

namespace quillora::platform {
namespace {
thread_local std::string t_thread_name = "<unnamed>";
}  // namespace

void set_current_thread_full_name(std::string name) { t_thread_name = std::move(name); }
const std::string& current_thread_name() { return t_thread_name; }

}  // namespace quillora::platform
