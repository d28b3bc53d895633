// The basic URL parser: the state machine that turns text into a Url.
//
// Private to src/url/; everyone else calls Url::parse. There is no state override: addresses
// are immutable values here, so the setters that need one do not exist.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace quillora::url {

class UrlParser {
 public:
  // `input` may be any bytes; ill-formed UTF-8 reads as U+FFFD.
  static std::optional<Url> parse(std::string_view input, const Url* base);

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };

  UrlParser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  // Runs the machine over the whole input; false on failure.
  bool run();
  bool run_state(int c);

  // One function per state. `c` is the byte at the pointer, or kEof. Each returns false when
  // the input is not a valid address.
  bool scheme_start_state(int c);
  bool scheme_state(int c);
  bool no_scheme_state(int c);
  bool special_relative_or_authority_state(int c);
  bool path_or_authority_state(int c);
  bool relative_state(int c);
  bool relative_slash_state(int c);
  bool special_authority_slashes_state(int c);
  bool special_authority_ignore_slashes_state(int c);
  bool authority_state(int c);
  bool host_state(int c);
  bool port_state(int c);
  bool file_state(int c);
  bool file_slash_state(int c);
  bool file_host_state(int c);
  bool path_start_state(int c);
  bool path_state(int c);
  bool opaque_path_state(int c);
  bool query_state(int c);
  bool fragment_state(int c);

  // The text after the byte at the pointer starts with `prefix`.
  bool remaining_starts_with(std::string_view prefix) const;
  // The text from the pointer to the end.
  std::string_view rest() const;
  void set_scheme(std::string scheme);
  bool is_end_of_authority(int c) const;
  void copy_authority_from_base();
  void append_path_segment(std::string_view segment);
  void shorten_path();

  std::string_view input_;
  const Url* base_;
  Url url_;
  bool special_ = false;  // url_'s scheme is special
  State state_ = State::kSchemeStart;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Signed: a state may step back before the first byte, to be advanced onto it again.
  std::ptrdiff_t pointer_ = 0;
};

}  // namespace quillora::url
