#include "bridge/json_scan.h"

#include <algorithm>
#include <cstring>

namespace quillora::bridge {
namespace {

// How many characters find_quote() looks at itself before calling memchr.
constexpr std::ptrdiff_t kNearQuoteReach = 16;

// The first quote in [from, end), or nullptr. memchr is far faster over long strings, but its
// call costs more than a short look where quotes are dense (JSON text held in a string).
const char* find_quote(const char* from, const char* end) {
  const char* const near_end = from + std::min(end - from, kNearQuoteReach);
  for (; from < near_end; ++from) {
    if (*from == '"') return from;
  }
  return static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
}

}  // namespace

std::size_t json_string_end(std::string_view text, std::size_t open) {
  const char* const content = text.data() + open + 1;
  const char* const end = text.data() + text.size();
  // Jumps from quote to quote, then looks back: the backslashes right before a quote pair off
  // as "\\" escapes, and an odd one left over escapes the quote. Each backslash is looked at
  // once, so the walk stays linear.
  for (const char* from = content; from < end;) {
    const char* const quote = find_quote(from, end);
    if (quote == nullptr) break;
    const char* run = quote;
    while (run > content && run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) return static_cast<std::size_t>(quote - text.data()) + 1;
    from = quote + 1;
  }
  return std::string_view::npos;
}

}  // namespace quillora::bridge
