/*
 * Turns a request's arguments into an OpenRequest, stopping at the first failure, so a bad path
 * hides a bad program name.
 */
#include "open/open_request.h"

#include "bridge/args.h"
#include "open/open_program.h"

namespace quillora::open {

Result<OpenRequest> decode_open_request(const bridge::BridgeRequest& request) {
  const bridge::Args args(request);
  auto path = args.string("path");
  if (!path) return Error{path.error()};
  auto with = args.optional_string("with");
  if (!with) return Error{with.error()};

  OpenRequest decoded{std::move(*path), std::nullopt};
  // Tests for presence, not content: an empty string is still looked up.
  if (*with) {
    decoded.program = find_open_program(**with);
    if (!decoded.program) return args.error("with", "unknown program " + **with);
  }
  return decoded;
}

}  // namespace quillora::open
