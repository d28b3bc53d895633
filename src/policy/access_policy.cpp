/*
 * Answers bridge requests from a table of operation keys and their entries. build makes one row
 * per allowed key, and from_rows compiles the rows' patterns into that table. For a request,
 * decide classifies the page, then decide_for_origin looks up the admitting entries and settles
 * the outcome. The public readers take the mutex, which is not recursive, so lookup_unlocked
 * expects it held and must not lock again.
 */
#include "policy/access_policy.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/command_name.h"
#include "common/fatal.h"
#include "policy/allowed_operations.h"

namespace quillora::policy {
namespace {

std::vector<LabelPattern> compile_all(std::string_view key,
                                      std::span<const std::string_view> patterns) {
  std::vector<LabelPattern> compiled;
  compiled.reserve(patterns.size());
  for (std::string_view text : patterns) {
    Result<LabelPattern> pattern = LabelPattern::compile(text);
    // One bad pattern stops the whole construction, with the key named in the error, so no entry
    // is silently left out.
    if (!pattern) {
      throw FatalError("access policy entry for " + std::string(key) + ": " + pattern.error());
    }
    compiled.push_back(std::move(pattern).value());
  }
  return compiled;
}

// An empty list matches nothing. Entries made by from_rows have no web-view patterns, so only
// their window patterns can admit a request.
bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const LabelPattern& p) { return p.matches(label); });
}

}  // namespace

std::string refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::unique_ptr<AccessPolicy> AccessPolicy::build(PolicyContext context) {
  // Rows hold spans into this array rather than copies, so it has to outlive them.
  static constexpr std::array<std::string_view, 1> kWindowPatterns = {kAllowedWindowPattern};
  std::vector<PolicyRow> rows;
  for (std::string_view key : allowed_operation_keys()) rows.push_back({key, kWindowPatterns});
  return from_rows(rows, std::move(context));
}

std::unique_ptr<AccessPolicy> AccessPolicy::from_rows(std::span<const PolicyRow> rows,
                                                      PolicyContext context) {
  Table allowed;
  for (const PolicyRow& row : rows) {
    // A key that occurs in several rows collects one entry per row, in row order, instead of the
    // last row replacing the others.
    allowed[std::string(row.key)].push_back(
        PolicyEntry{LocalRule{}, compile_all(row.key, row.window_patterns), {}, std::nullopt});
  }
  // The false means application commands are not listed, which leaves them unenforced in
  // decide_for_origin.
  return std::make_unique<AccessPolicy>(std::move(allowed), false, std::move(context));
}

AccessPolicy::AccessPolicy(Table allowed, bool app_commands_listed, PolicyContext context)
    : allowed_(std::move(allowed)),
      app_commands_listed_(app_commands_listed),
      context_(std::move(context)) {}

std::optional<std::vector<PolicyEntry>> AccessPolicy::lookup(std::string_view key,
                                                             std::string_view window_label,
                                                             std::string_view webview_label,
                                                             const RequestOrigin& origin) const {
  std::lock_guard lock(mutex_);
  return lookup_unlocked(key, window_label, webview_label, origin);
}

bool AccessPolicy::app_commands_listed() const {
  std::lock_guard lock(mutex_);
  return app_commands_listed_;
}

std::optional<std::vector<PolicyEntry>> AccessPolicy::lookup_unlocked(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const RequestOrigin& origin) const {
  const auto found = allowed_.find(key);  // exact bytes: no trimming, no case folding
  if (found == allowed_.end()) return std::nullopt;
  // Created only at the first admitted entry, so a result is never an empty vector;
  // decide_for_origin relies on this when it tests for no entries.
  std::optional<std::vector<PolicyEntry>> kept;
  for (const PolicyEntry& entry : found->second) {
    if (!admits(entry.origin_rule, origin)) continue;
    // The origin must fit in every case, but after that either label is enough: an entry is
    // skipped only when both the web-view and the window patterns miss.
    if (!any_matches(entry.webview_patterns, webview_label) &&
        !any_matches(entry.window_patterns, window_label)) {
      continue;
    }
    if (!kept) kept.emplace();
    kept->push_back(entry);
  }
  return kept;
}

Decision AccessPolicy::decide(std::string_view command, std::string_view window_label,
                              std::string_view webview_label, const url::Url& page_url,
                              Enforcement enforcement) const {
  return decide_for_origin(command, window_label, webview_label,
                           classify_origin(page_url, context_), enforcement);
}

Decision AccessPolicy::decide_for_origin(std::string_view command, std::string_view window_label,
                                         std::string_view webview_label,
                                         const RequestOrigin& origin,
                                         Enforcement enforcement) const {
  // Declared outside the block so that the copied entries outlive the lock, which covers just the
  // table lookup and the flag.
  std::optional<std::vector<PolicyEntry>> entries;
  bool listed = false;
  {
    std::lock_guard lock(mutex_);
    entries = lookup_unlocked(command, window_label, webview_label, origin);
    listed = app_commands_listed_;
  }
  const bool family_request = is_family_command(command);
  // With listed false and kNormal, a family command without entries is refused, while any other
  // command is dispatched with entries empty. kExempt turns enforcement off for both, yet entries
  // that were found are still passed on.
  const bool enforced = (family_request || listed) && enforcement == Enforcement::kNormal;
  if (enforced && !entries)
    return Decision{Decision::Kind::kRefused, std::nullopt, refusal_text(command)};
  return Decision{Decision::Kind::kDispatch, std::move(entries), {}};
}

}  // namespace quillora::policy
