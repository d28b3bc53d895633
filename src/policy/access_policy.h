// AccessPolicy: which page may call which built-in operation.
//
// A fixed table, built once at start-up with the settings: every allowed operation key maps to
// the entries that admit it (here always one entry: local pages of the window "main"). The
// bridge asks decide() for every request; a family request ("plugin:...") that no entry admits
// is refused with "Command <command> not allowed by ACL". The application's own commands are
// never checked, because the table holds no rules for them.
//
// Thread-safety: the table never changes after construction. One lock guards it anyway and is
// held for exactly one lookup plus the flag read; the entries leave it as copies.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "policy/label_pattern.h"
#include "policy/origin.h"
#include "url/url.h"

namespace quillora::policy {

// One way in which an operation key is allowed.
struct PolicyEntry {
  OriginRule origin_rule;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope_ref;

  friend bool operator==(const PolicyEntry&, const PolicyEntry&) = default;
};

// A table row before its patterns are compiled.
struct PolicyRow {
  std::string_view key;
  std::span<const std::string_view> window_patterns;
};

struct Decision {
  enum class Kind { kDispatch, kRefused };
  Kind kind = Kind::kDispatch;
  // kDispatch: the entries that admitted the request, or nothing when the policy found none
  // (an application command, or an exempt operation).
  std::optional<std::vector<PolicyEntry>> entries;
  // kRefused: the error text for the page.
  std::string refusal;

  bool refused() const { return kind == Kind::kRefused; }
};

// Whether the policy may refuse a request. The bridge passes kExempt for its own data-channel
// fetch operation, which carries replies back to the page and is never refused.
enum class Enforcement { kNormal, kExempt };

class AccessPolicy {
 public:
  using Table = std::map<std::string, std::vector<PolicyEntry>, std::less<>>;

  // The application's policy: every key of allowed_operation_keys() with its one entry.
  // Throws FatalError when a pattern does not compile.
  static std::unique_ptr<AccessPolicy> build(PolicyContext context);
  // A policy from other rows, each giving one Local entry with its window patterns.
  static std::unique_ptr<AccessPolicy> from_rows(std::span<const PolicyRow> rows,
                                                 PolicyContext context);

  AccessPolicy(Table allowed, bool app_commands_listed, PolicyContext context);
  AccessPolicy(const AccessPolicy&) = delete;
  AccessPolicy& operator=(const AccessPolicy&) = delete;

  // The entries of `key` that admit the request, as copies, in table order; nothing when
  // none does. Web-view patterns are tried before window patterns.
  std::optional<std::vector<PolicyEntry>> lookup(std::string_view key,
                                                 std::string_view window_label,
                                                 std::string_view webview_label,
                                                 const RequestOrigin& origin) const;
  bool app_commands_listed() const;

  // The whole decision for one bridge request: classify the page, look the command up, and
  // refuse an enforced request that no entry admits.
  Decision decide(std::string_view command, std::string_view window_label,
                  std::string_view webview_label, const url::Url& page_url,
                  Enforcement enforcement = Enforcement::kNormal) const;
  // The same for a page already classified, such as a document whose origin is opaque (a
  // sandboxed document), which is remote whatever its address.
  Decision decide_for_origin(std::string_view command, std::string_view window_label,
                             std::string_view webview_label, const RequestOrigin& origin,
                             Enforcement enforcement = Enforcement::kNormal) const;

  const Table& allowed() const { return allowed_; }
  const PolicyContext& context() const { return context_; }

 private:
  std::optional<std::vector<PolicyEntry>> lookup_unlocked(std::string_view key,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          const RequestOrigin& origin) const;

  const Table allowed_;
  const bool app_commands_listed_;
  const PolicyContext context_;
  mutable std::mutex mutex_;
};

// The refusal text of a command: "Command " + command + " not allowed by ACL".
std::string refusal_text(std::string_view command);

}  // namespace quillora::policy
