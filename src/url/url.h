// A parsed address, following the WHATWG URL Standard.
//
// Every part of the program that reads an address (start addresses, the Origin header of a
// bridge request, a document's address, relative references) goes through Url::parse, so all
// of them agree on what an address is. A Url is an immutable value; it is safe to share
// between threads once built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::url {

class Url {
 public:
  // The basic URL parser with no state override. Returns nothing when the input is not a
  // valid address (the standard's "failure"). `base` resolves relative references.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  // The serialisations of the URL API (`href`, `protocol`, ...), byte for byte as a browser
  // reports them.
  std::string href() const;
  std::string origin() const;    // "null" for an opaque origin
  std::string protocol() const;  // scheme followed by ":"
  std::string username() const;
  std::string password() const;
  std::string host() const;      // hostname plus ":port" when a port is set
  std::string hostname() const;  // serialised host, "" when there is none
  std::string port() const;      // "" when absent or the scheme's default
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."

  // The record itself.
  const std::string& scheme() const { return scheme_; }  // lower case, no ":"
  bool has_host() const { return host_.has_value(); }
  // The port as a number; nothing when absent. A port equal to the scheme's default is
  // never stored, so two addresses that differ only by writing the default port compare
  // equal here.
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_; }

  friend bool operator==(const Url&, const Url&) = default;

 private:
  Url() = default;
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  // The path as `pathname` serialises it: "/" before every segment ("" for no segments), or
  // the opaque path itself. One string instead of a list of segments keeps parsing to a few
  // allocations; a segment never contains "/", so the list is always recoverable.
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The default port of a special scheme ("http" -> 80, ...); nothing for other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Whether `scheme` (lower case, no ":") is one of the special schemes: ftp, file, http, https,
// ws, wss. Special addresses always have a host and a hierarchical path.
bool is_special_scheme(std::string_view scheme);

// The host parser's domain-to-ASCII step (UTS 46 through ICU, with the standard's checks).
// Nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace quillora::url
