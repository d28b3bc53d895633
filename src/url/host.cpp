#include "url/host.h"

#include "url/code_points.h"
#include "url/ip_address.h"
#include "url/percent_encoding.h"
#include "url/url.h"
#include "url/utf8.h"

namespace quillora::url {

// URL Standard 3.5 Host parsing: the host parser.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    std::optional<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);

  // Percent-decoding may produce bytes that are not UTF-8; they turn into U+FFFD, which no
  // domain may contain.
  std::string domain = percent_decode(input);
  if (!is_valid_utf8(domain)) domain = replace_invalid_utf8(domain);

  std::optional<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  if (ends_in_a_number(*ascii_domain)) {
    std::optional<std::uint32_t> ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

// URL Standard 3.5 Host parsing: the opaque-host parser.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return percent_encode(input, EncodeSet::kC0Control);
}

}  // namespace quillora::url
