// Url::parse on any bytes, alone and against bases of every kind.
//
// Beyond "never crashes", every address that parses must serialise to an href that parses
// back to the same record and the same href: pages and the bridge compare addresses by their
// href, so a second round must not move them.
//
// Input: the bytes are the address. When they contain a NUL, the bytes before the first NUL
// are also tried as a base for the bytes after it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using quillora::url::Url;

// One base of each shape the parser branches on: special with every component, file with a
// drive letter and with a host, non-special with a host, without one, and opaque.
constexpr std::string_view kBases[] = {
    "https://user:pass@example.com:8080/a/b/c?q=1#f",
    "file:///C:/dir/file.txt",
    "file://server/share/x",
    "sc://host/p/q?x",
    "sc:/a/b",
    "about:blank",
    "mailto:someone@example.com?subject=x",
};

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "url_fuzz: %s\n  input: %.*s\n  detail: %.*s\n", what,
               static_cast<int>(input.size()), input.data(), static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

void check(const std::optional<Url>& url, std::string_view input) {
  if (!url) return;
  const std::string href = url->href();
  // The accessors run on every shape of record and agree with the href.
  if (!href.starts_with(url->protocol())) fail("href does not start with protocol", input, href);
  if (!href.ends_with(url->hash())) fail("href does not end with hash", input, href);
  if (href.find(url->search() + url->hash()) == std::string::npos)
    fail("href lacks search", input, href);
  if (href.find(url->host() + url->pathname()) == std::string::npos)
    fail("href lacks host and pathname", input, href);
  if (url->origin().empty() || url->username().size() + url->password().size() > href.size())
    fail("origin or user info out of shape", input, href);
  if (!url->port().empty() && url->host().find(':' + url->port()) == std::string::npos)
    fail("host lacks port", input, href);

  const std::optional<Url> again = Url::parse(href);
  if (!again) fail("href does not parse", input, href);
  if (again->href() != href) fail("href is not stable", input, href + " -> " + again->href());
  if (!(*again == *url)) fail("href parses to another record", input, href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  check(Url::parse(bytes), bytes);
  static std::optional<Url> bases[std::size(kBases)];
  static bool bases_ready = false;
  if (!bases_ready) {
    for (std::size_t i = 0; i < std::size(kBases); ++i) bases[i] = Url::parse(kBases[i]);
    bases_ready = true;
  }
  for (const std::optional<Url>& base : bases) {
    if (base) check(Url::parse(bytes, &*base), bytes);
  }

  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) {
    const std::string_view base = bytes.substr(0, nul);
    const std::string_view input = bytes.substr(nul + 1);
    check(Url::parse(base), base);
    check(Url::parse(input, base), input);
  }
  return 0;
}
