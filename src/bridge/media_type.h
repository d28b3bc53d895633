// Reading a Content-Type header value as a media type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora::bridge {

// The essence ("type/subtype", lower case) of a media type, following the WHATWG MIME type
// parser: type and subtype must be non-empty HTTP tokens; parameters are not needed here and
// are skipped. Nothing when `value` is not a media type.
std::optional<std::string> media_type_essence(std::string_view value);

}  // namespace quillora::bridge
