// IP address hosts: parsing and serialisation of IPv4 and IPv6 addresses as addresses write
// them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::url {

// IPv4 in all the forms browsers accept: one to four dot-separated parts, each decimal, octal
// (leading "0") or hexadecimal (leading "0x"), the last part filling the remaining bytes;
// "1.2.3.4.", with one trailing dot, is accepted too. Nothing when the text is not a number
// of that shape or a value does not fit.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

// One part of an IPv4 address in any radix. Nothing when it is not a number; large values
// saturate above 2^32, which every caller rejects.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input);

// Dotted decimal: "192.168.0.1".
std::string serialize_ipv4(std::uint32_t address);

// Whether a domain's last label is a number, which makes the whole host an IPv4 address (and
// an invalid one when the other labels are not numbers).
bool ends_in_a_number(std::string_view input);

using Ipv6Address = std::array<std::uint16_t, 8>;

// The text between "[" and "]": eight hex pieces, "::" standing for a run of zero pieces, and
// optionally a dotted IPv4 address in place of the last two.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

// Lower-case hex pieces without leading zeros, the first longest run of two or more zero
// pieces written as "::". Without brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace quillora::url
