#include "url/url_parser.h"

#include <utility>

#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace quillora::url {
namespace {

constexpr int kEof = -1;

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere, so an
// address copied with stray whitespace still parses. Ill-formed UTF-8 becomes U+FFFD. The
// result views `raw` when nothing needs changing, else `storage`.
std::string_view prepare_input(std::string_view raw, std::string& storage) {
  while (!raw.empty() && is_c0_control_or_space(static_cast<unsigned char>(raw.front())))
    raw.remove_prefix(1);
  while (!raw.empty() && is_c0_control_or_space(static_cast<unsigned char>(raw.back())))
    raw.remove_suffix(1);
  const bool has_tab_or_newline = raw.find_first_of("\t\n\r") != std::string_view::npos;
  const bool valid = is_valid_utf8(raw);
  if (!has_tab_or_newline && valid) return raw;
  if (has_tab_or_newline) {
    storage.reserve(raw.size());
    for (char c : raw) {
      if (!is_ascii_tab_or_newline(c)) storage += c;
    }
  } else {
    storage.assign(raw);
  }
  if (!valid) storage = replace_invalid_utf8(storage);
  return storage;
}

// URL Standard: a Windows drive letter.
// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// URL Standard: a normalized Windows drive letter.
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// URL Standard: starts with a Windows drive letter.
// A drive letter followed by the end or by "/", "\", "?" or "#".
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  return s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// URL Standard: a single-dot URL path segment.
// The path buffer is already percent-encoded, so "%2e" counts as a dot.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

// URL Standard: a double-dot URL path segment.
bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The first segment of a serialised list path ("" when there is none).
std::string_view first_path_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

}  // namespace

// URL Standard 4.4 URL parsing: the basic URL parser, without a state override.
std::optional<Url> UrlParser::parse(std::string_view input, const Url* base) {
  std::string storage;
  UrlParser parser(prepare_input(input, storage), base);
  if (!parser.run()) return std::nullopt;
  return std::move(parser.url_);
}

bool UrlParser::run() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
    if (!run_state(c)) return false;
    if (pointer_ >= size) return true;
    ++pointer_;
  }
}

bool UrlParser::run_state(int c) {
  switch (state_) {
    case State::kSchemeStart:
      return scheme_start_state(c);
    case State::kScheme:
      return scheme_state(c);
    case State::kNoScheme:
      return no_scheme_state(c);
    case State::kSpecialRelativeOrAuthority:
      return special_relative_or_authority_state(c);
    case State::kPathOrAuthority:
      return path_or_authority_state(c);
    case State::kRelative:
      return relative_state(c);
    case State::kRelativeSlash:
      return relative_slash_state(c);
    case State::kSpecialAuthoritySlashes:
      return special_authority_slashes_state(c);
    case State::kSpecialAuthorityIgnoreSlashes:
      return special_authority_ignore_slashes_state(c);
    case State::kAuthority:
      return authority_state(c);
    case State::kHost:
      return host_state(c);
    case State::kPort:
      return port_state(c);
    case State::kFile:
      return file_state(c);
    case State::kFileSlash:
      return file_slash_state(c);
    case State::kFileHost:
      return file_host_state(c);
    case State::kPathStart:
      return path_start_state(c);
    case State::kPath:
      return path_state(c);
    case State::kOpaquePath:
      return opaque_path_state(c);
    case State::kQuery:
      return query_state(c);
    case State::kFragment:
      return fragment_state(c);
  }
  return false;
}

bool UrlParser::remaining_starts_with(std::string_view prefix) const {
  const std::size_t next = static_cast<std::size_t>(pointer_) + 1;
  return next <= input_.size() && input_.substr(next).starts_with(prefix);
}

std::string_view UrlParser::rest() const {
  return input_.substr(static_cast<std::size_t>(pointer_));
}

void UrlParser::set_scheme(std::string scheme) {
  url_.scheme_ = std::move(scheme);
  special_ = is_special_scheme(url_.scheme_);
}

// Where the authority (user info, host, port) ends. A "\" counts as "/" in special addresses,
// as browsers have always treated it.
bool UrlParser::is_end_of_authority(int c) const {
  return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
}

void UrlParser::copy_authority_from_base() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

void UrlParser::append_path_segment(std::string_view segment) {
  url_.path_ += '/';
  url_.path_ += segment;
}

// URL Standard: shorten a URL's path.
// Drops the last segment, for "..". A file address never climbs above its drive letter.
void UrlParser::shorten_path() {
  std::string& path = url_.path_;
  if (url_.scheme_ == "file" && path.size() == 3 &&
      is_normalized_windows_drive_letter(first_path_segment(path)))
    return;
  const std::size_t last_slash = path.rfind('/');
  if (last_slash != std::string::npos) path.resize(last_slash);
}

// URL Standard 4.4 URL parsing: scheme start state.
bool UrlParser::scheme_start_state(int c) {
  if (is_ascii_alpha(c)) {
    buffer_ += ascii_lower(static_cast<char>(c));
    state_ = State::kScheme;
  } else {
    state_ = State::kNoScheme;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: scheme state.
bool UrlParser::scheme_state(int c) {
  if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += ascii_lower(static_cast<char>(c));
    return true;
  }
  if (c != ':') {
    // Not a scheme after all ("a/b", "1.2"): read the whole input again as a relative reference.
    buffer_.clear();
    state_ = State::kNoScheme;
    pointer_ = -1;
    return true;
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (url_.scheme_ == "file") {
    state_ = State::kFile;
  } else if (special_ && base_ && base_->scheme_ == url_.scheme_) {
    // "http:foo" against an http base is relative to it.
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special_) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (remaining_starts_with("/")) {
    state_ = State::kPathOrAuthority;
    ++pointer_;
  } else {
    // "mailto:x", "data:...": everything up to "?" or "#" is one opaque path.
    url_.opaque_path_ = true;
    url_.path_.clear();
    state_ = State::kOpaquePath;
  }
  return true;
}

// URL Standard 4.4 URL parsing: no scheme state.
bool UrlParser::no_scheme_state(int c) {
  if (!base_ || (base_->opaque_path_ && c != '#')) return false;
  if (base_->opaque_path_) {
    // Only a fragment can be resolved against an opaque base ("#x" against "mailto:a").
    set_scheme(base_->scheme_);
    url_.opaque_path_ = true;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    url_.fragment_ = "";
    state_ = State::kFragment;
  } else if (base_->scheme_ != "file") {
    state_ = State::kRelative;
    --pointer_;
  } else {
    state_ = State::kFile;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: special relative or authority state.
bool UrlParser::special_relative_or_authority_state(int c) {
  if (c == '/' && remaining_starts_with("/")) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kRelative;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: path or authority state.
bool UrlParser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::kAuthority;
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: relative state.
bool UrlParser::relative_state(int c) {
  set_scheme(base_->scheme_);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::kRelativeSlash;
    return true;
  }
  copy_authority_from_base();
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (c == '?') {
    url_.query_ = "";
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment_ = "";
    state_ = State::kFragment;
  } else if (c != kEof) {
    // A relative path replaces the base's last segment.
    url_.query_.reset();
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: relative slash state.
bool UrlParser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    // "/path": the base's authority with a new path.
    copy_authority_from_base();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: special authority slashes state.
bool UrlParser::special_authority_slashes_state(int c) {
  if (c == '/' && remaining_starts_with("/")) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: special authority ignore slashes state.
bool UrlParser::special_authority_ignore_slashes_state(int c) {
  // Any number of slashes (or none) may follow a special scheme: "http:example.com" and
  // "http:////example.com" both name the host example.com.
  if (c != '/' && c != '\\') {
    state_ = State::kAuthority;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: authority state.
bool UrlParser::authority_state(int c) {
  if (c == '@') {
    // Only the last "@" ends the user info; earlier ones belong to it.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (char byte : buffer_) {
      if (byte == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
      append_percent_encoded(target, static_cast<unsigned char>(byte), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (is_end_of_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return false;  // "http://user@/"
    // Read what followed the last "@" again, as host and port.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return true;
}

// URL Standard 4.4 URL parsing: host state.
bool UrlParser::host_state(int c) {
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return false;
    std::optional<std::string> host = parse_host(buffer_, !special_);
    if (!host) return false;
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::kPort;
  } else if (is_end_of_authority(c)) {
    --pointer_;
    if (special_ && buffer_.empty()) return false;
    std::optional<std::string> host = parse_host(buffer_, !special_);
    if (!host) return false;
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::kPathStart;
  } else {
    // A ":" inside "[...]" belongs to an IPv6 address, not before a port.
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
  }
  return true;
}

// URL Standard 4.4 URL parsing: port state.
bool UrlParser::port_state(int c) {
  if (is_ascii_digit(c)) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  if (!is_end_of_authority(c)) return false;
  if (!buffer_.empty()) {
    // Leading zeros are allowed, so the digit count says nothing; stop once out of range.
    std::uint32_t port = 0;
    for (char digit : buffer_) {
      port = port * 10 + static_cast<std::uint32_t>(digit - '0');
      if (port > 65535) return false;
    }
    if (default_port(url_.scheme_) == port) {
      url_.port_.reset();
    } else {
      url_.port_ = static_cast<std::uint16_t>(port);
    }
    buffer_.clear();
  }
  state_ = State::kPathStart;
  --pointer_;
  return true;
}

// URL Standard 4.4 URL parsing: file state.
bool UrlParser::file_state(int c) {
  set_scheme("file");
  url_.host_ = "";
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (c != kEof) {
      url_.query_.reset();
      // A reference that starts with a drive letter replaces the whole base path.
      if (!starts_with_windows_drive_letter(rest())) {
        shorten_path();
      } else {
        url_.path_.clear();
      }
      state_ = State::kPath;
      --pointer_;
    }
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: file slash state.
bool UrlParser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return true;
  }
  if (base_ && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    // "/path" against "file:///C:/dir/x" stays on drive C:.
    const std::string_view base_drive = first_path_segment(base_->path_);
    if (!starts_with_windows_drive_letter(rest()) && is_normalized_windows_drive_letter(base_drive))
      append_path_segment(base_drive);
  }
  state_ = State::kPath;
  --pointer_;
  return true;
}

// URL Standard 4.4 URL parsing: file host state.
bool UrlParser::file_host_state(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_ += static_cast<char>(c);
    return true;
  }
  --pointer_;
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/x" has no host: the drive letter is the first path segment. The buffer is
    // left for the path state to pick up.
    state_ = State::kPath;
  } else if (buffer_.empty()) {
    url_.host_ = "";
    state_ = State::kPathStart;
  } else {
    std::optional<std::string> host = parse_host(buffer_, !special_);
    if (!host) return false;
    if (*host == "localhost") host->clear();
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::kPathStart;
  }
  return true;
}

// URL Standard 4.4 URL parsing: path start state.
bool UrlParser::path_start_state(int c) {
  if (special_) {
    state_ = State::kPath;
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    url_.query_ = "";
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment_ = "";
    state_ = State::kFragment;
  } else if (c != kEof) {
    state_ = State::kPath;
    if (c != '/') --pointer_;
  }
  return true;
}

// URL Standard 4.4 URL parsing: path state.
bool UrlParser::path_state(int c) {
  const bool slash = c == '/' || (special_ && c == '\\');
  if (c != kEof && !slash && c != '?' && c != '#') {
    append_percent_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::kPath);
    return true;
  }
  // The end of a segment. "." and ".." are resolved here; when one ends the path, the path
  // keeps a trailing "/" ("a/b/.." is "a/").
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    if (!slash) append_path_segment("");
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) append_path_segment("");
  } else {
    // "C|" as the first segment of a file path is the drive "C:".
    if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_))
      buffer_[1] = ':';
    append_path_segment(buffer_);
  }
  buffer_.clear();
  if (c == '?') {
    url_.query_ = "";
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment_ = "";
    state_ = State::kFragment;
  }
  return true;
}

// URL Standard 4.4 URL parsing: opaque path state.
bool UrlParser::opaque_path_state(int c) {
  if (c == '?') {
    url_.query_ = "";
    state_ = State::kQuery;
  } else if (c == '#') {
    url_.fragment_ = "";
    state_ = State::kFragment;
  } else if (c != kEof) {
    append_percent_encoded(url_.path_, static_cast<unsigned char>(c), EncodeSet::kC0Control);
  }
  return true;
}

// URL Standard 4.4 URL parsing: query state.
bool UrlParser::query_state(int c) {
  // Always UTF-8, so each byte can be encoded as it comes instead of at the end of the query.
  if (c == '#') {
    url_.fragment_ = "";
    state_ = State::kFragment;
  } else if (c != kEof) {
    append_percent_encoded(*url_.query_, static_cast<unsigned char>(c),
                           special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
  }
  return true;
}

// URL Standard 4.4 URL parsing: fragment state.
bool UrlParser::fragment_state(int c) {
  if (c != kEof) {
    append_percent_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::kFragment);
  }
  return true;
}

}  // namespace quillora::url
