#include "open/external_opener.h"

#include "open/open_request.h"
#include "platform/open.h"

namespace quillora::open {

Launcher Launcher::system() { return {platform::open_with_default, platform::open_with_program}; }

Result<ExternalOpener> ExternalOpener::create(Launcher launcher) {
  auto rule = ExternalOpenRule::compile();
  if (!rule) return Error{rule.error()};
  return ExternalOpener(std::move(*rule), std::move(launcher));
}

ExternalOpener::ExternalOpener(ExternalOpenRule rule, Launcher launcher)
    : rule_(std::move(rule)), launcher_(std::move(launcher)) {}

Result<void> ExternalOpener::open(const bridge::BridgeRequest& request) const {
  auto decoded = decode_open_request(request);
  if (!decoded) return Error{decoded.error()};
  if (!rule_.matches(decoded->path)) return make_error(validation_error_text());
  // The system takes the target as null-terminated text, so one with a NUL inside would be
  // cut short there and something other than what passed the rule would be opened.
  if (decoded->path.find('\0') != std::string::npos) return make_error(validation_error_text());
  if (decoded->program) {
    return launcher_.open_with_program(std::string(*decoded->program), decoded->path);
  }
  return launcher_.open_default(decoded->path);
}

}  // namespace quillora::open
