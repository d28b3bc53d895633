// The host parser: the text between "//" (and any user info) and the port or path.
//
// A Url keeps only the serialised host, so the parser returns that form directly: a
// lower-case ASCII domain, dotted-decimal IPv4, "[...]" IPv6, or a percent-encoded opaque
// host for non-special schemes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::url {

// `is_opaque` is true for addresses of non-special schemes, whose hosts are not domains.
// Nothing when the text is not a valid host.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// The host of a non-special address: any text without forbidden host code points, with
// controls and non-ASCII percent-encoded.
std::optional<std::string> parse_opaque_host(std::string_view input);

}  // namespace quillora::url
