// Family `path`: lexical path operations under the rules of the platform the shell runs on,
// and the named base folders. Nothing here reads or changes the file system, except asking
// the system where its folders are and what the current folder is.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "platform/folders.h"
#include "shell/families/base_folders.h"
#include "shell/families/families.h"
#include "shell/families/path_family.h"
#include "shell/families/path_rules.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::Invocation;
using families::PathStyle;
namespace paths = families::paths;

// No platform accepts a NUL inside a path; a page that sends one gets an error, not a path
// that some later consumer would cut short.
Error nul_error(const Args& args, std::string_view key) {
  return args.error(key, "a path cannot contain a NUL character");
}

Result<std::string> path_arg(const Args& args, std::string_view key) {
  auto text = args.string(key);
  if (text && text->find('\0') != std::string::npos) return nul_error(args, key);
  return text;
}

Result<std::vector<std::string>> path_list_arg(const Args& args, std::string_view key) {
  auto list = args.string_list(key);
  if (!list) return list;
  for (const std::string& each : *list) {
    if (each.find('\0') != std::string::npos) return nul_error(args, key);
  }
  return list;
}

void answer(Invocation& invocation, const nlohmann::json& value) {
  invocation.responder->reply(BridgeReply::ok(value));
}

void fail(Invocation& invocation, const std::string& message) {
  invocation.responder->reply(BridgeReply::error(message));
}
void fail(Invocation& invocation, const Error& error) { fail(invocation, error.message); }

// Runs `compute` on the one path argument `path` and answers its result.
template <typename Compute>
families::TableFamily::Operation on_path(Compute compute) {
  return [compute](Invocation& invocation) {
    Args args(invocation.request);
    auto path = path_arg(args, "path");
    if (!path) return fail(invocation, path.error());
    answer(invocation, nlohmann::json(compute(*path, families::native_path_style())));
  };
}

void basename(Invocation& invocation) {
  Args args(invocation.request);
  auto path = path_arg(args, "path");
  if (!path) return fail(invocation, path.error());
  auto ext = args.optional_string("ext");
  if (!ext) return fail(invocation, ext.error());
  answer(invocation, paths::basename(*path, ext->value_or(""), families::native_path_style()));
}

void join(Invocation& invocation) {
  Args args(invocation.request);
  auto segments = path_list_arg(args, "paths");
  if (!segments) return fail(invocation, segments.error());
  answer(invocation, paths::join(*segments, families::native_path_style()));
}

void resolve(Invocation& invocation) {
  Args args(invocation.request);
  auto segments = path_list_arg(args, "paths");
  if (!segments) return fail(invocation, segments.error());
  auto current = platform::current_folder();
  if (!current) return fail(invocation, "the current folder is not known");
  answer(invocation, paths::resolve(*current, *segments, families::native_path_style()));
}

}  // namespace

namespace families {

// Separate from the family so tests can give their own folder table.
void resolve_directory(Invocation& invocation, std::string_view identifier,
                       const FolderLookup& lookup, PathStyle style) {
  Args args(invocation.request);
  auto name = args.string("directory");
  if (!name) return fail(invocation, name.error());
  auto base = base_folder_path(*name, identifier, lookup, style);
  if (!base) {
    // An unknown name is the page's mistake; a folder the system cannot name is not.
    const auto& known = base_folder_names();
    bool is_known = std::find(known.begin(), known.end(), *name) != known.end();
    return fail(invocation,
                is_known ? make_error(base.error()) : args.error("directory", base.error()));
  }
  auto relative = args.optional_string("path");
  if (!relative) return fail(invocation, relative.error());
  if (*relative) {
    if ((*relative)->find('\0') != std::string::npos) {
      return fail(invocation, nul_error(args, "path"));
    }
    // The answer must name something inside the base folder: an absolute path or one that
    // climbs out with ".." would make the folder name meaningless.
    if (paths::leaves_base(**relative, style)) {
      return fail(invocation, args.error("path", "the path must be relative and stay inside the " +
                                                     *name + " folder"));
    }
  }
  if (!*relative || (*relative)->empty()) return answer(invocation, *base);
  std::vector<std::string> segments{*base, **relative};
  answer(invocation, paths::join(segments, style));
}

}  // namespace families

std::unique_ptr<bridge::CommandFamily> make_path_family(ShellContext& context) {
  using Operation = families::TableFamily::Operation;
  const settings::AppSettings& settings = context.settings();
  return std::
      make_unique<families::TableFamily>("path",
                                         std::vector<std::pair<std::string_view, Operation>>{
                                             {"basename", basename},
                                             {"dirname",
                                              on_path([](const std::string& p, PathStyle s) {
                                                return paths::dirname(p, s);
                                              })},
                                             {"extname",
                                              on_path([](const std::string& p, PathStyle s) {
                                                return paths::extname(p, s);
                                              })},
                                             {"is_absolute",
                                              on_path([](const std::string& p, PathStyle s) {
                                                return paths::is_absolute(p, s);
                                              })},
                                             {"join", join},
                                             {"normalize",
                                              on_path(
                                                  [](const std::string& p, PathStyle s) {
                                                    return paths::normalize(p, s);
                                                  })},
                                             {"resolve", resolve},
                                             {"resolve_directory",
                                              [&settings](Invocation& invocation) {
                                                families::resolve_directory(
                                                    invocation, settings.identifier,
                                                    platform::known_folder,
                                                    families::native_path_style());
                                              }},
                                         });
}

}  // namespace quillora::shell
