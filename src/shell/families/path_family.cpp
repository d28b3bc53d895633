// Family `path`: lexical path operations under the rules of the platform the shell runs on,
// and the named base folders. Nothing here reads or changes the file system, except asking
// the system where its folders are and what the current folder is.
#include "shell/families/path_family.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "bridge/args.h"
#include "platform/folders.h"
#include "shell/families/families.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::BridgeRequest;
using bridge::Invocation;
using families::Answer;
using families::PathStyle;
using families::synchronous;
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

// dirname, extname, is_absolute, normalize: `path`, a string without NUL.
struct PathRequest {
  std::string path;
};

Result<PathRequest> decode_path_request(const BridgeRequest& request) {
  auto path = path_arg(Args(request), "path");
  if (!path) return Error{path.error()};
  return PathRequest{std::move(*path)};
}

// basename: `path`, then `ext` (a string or null; absent counts as null), the suffix to drop.
struct BasenameRequest {
  std::string path;
  std::string ext;  // empty: keep the whole name
};

Result<BasenameRequest> decode_basename_request(const BridgeRequest& request) {
  const Args args(request);
  auto path = path_arg(args, "path");
  if (!path) return Error{path.error()};
  auto ext = args.optional_string("ext");
  if (!ext) return Error{ext.error()};
  return BasenameRequest{std::move(*path), std::move(*ext).value_or("")};
}

// join, resolve: `paths`, a list of strings without NUL.
struct PathListRequest {
  std::vector<std::string> paths;
};

Result<PathListRequest> decode_path_list_request(const BridgeRequest& request) {
  auto list = path_list_arg(Args(request), "paths");
  if (!list) return Error{list.error()};
  return PathListRequest{std::move(*list)};
}

// resolve_directory: the folder `directory` names, as an absolute path, and `path` (a string
// or null; absent counts as null) below it.
struct DirectoryRequest {
  std::string base;
  std::string relative;  // empty: the folder itself
};

// The folder is looked up as soon as `directory` is read, so a folder the system cannot name
// is reported before anything wrong with `path`.
Result<DirectoryRequest> decode_directory_request(const BridgeRequest& request,
                                                  std::string_view identifier,
                                                  const families::FolderLookup& lookup,
                                                  PathStyle style) {
  const Args args(request);
  auto name = args.string("directory");
  if (!name) return Error{name.error()};
  auto base = families::base_folder_path(*name, identifier, lookup, style);
  if (!base) {
    // An unknown name is the page's mistake; a folder the system cannot name is not.
    const auto& known = families::base_folder_names();
    bool is_known = std::find(known.begin(), known.end(), *name) != known.end();
    return is_known ? make_error(base.error()) : args.error("directory", base.error());
  }
  auto relative = args.optional_string("path");
  if (!relative) return Error{relative.error()};
  if (*relative) {
    if ((*relative)->find('\0') != std::string::npos) return nul_error(args, "path");
    // The answer must name something inside the base folder: an absolute path or one that
    // climbs out with ".." would make the folder name meaningless.
    if (paths::leaves_base(**relative, style)) {
      return args.error("path",
                        "the path must be relative and stay inside the " + *name + " folder");
    }
  }
  return DirectoryRequest{std::move(*base), std::move(*relative).value_or("")};
}

// An operation on the one argument `path`: answers what `compute` makes of it.
template <typename Compute>
families::TableFamily::Operation on_path(Compute compute) {
  return synchronous([compute](const Invocation& invocation) -> Answer {
    auto request = decode_path_request(invocation.request);
    if (!request) return Error{request.error()};
    return BridgeReply::ok(compute(request->path, families::native_path_style()));
  });
}

Answer basename(const Invocation& invocation) {
  auto request = decode_basename_request(invocation.request);
  if (!request) return Error{request.error()};
  return BridgeReply::ok(
      paths::basename(request->path, request->ext, families::native_path_style()));
}

Answer join(const Invocation& invocation) {
  auto request = decode_path_list_request(invocation.request);
  if (!request) return Error{request.error()};
  return BridgeReply::ok(paths::join(request->paths, families::native_path_style()));
}

Answer resolve(const Invocation& invocation) {
  auto request = decode_path_list_request(invocation.request);
  if (!request) return Error{request.error()};
  auto current = platform::current_folder();
  if (!current) return make_error("the current folder is not known");
  return BridgeReply::ok(paths::resolve(*current, request->paths, families::native_path_style()));
}

}  // namespace

namespace families {

Result<std::string> resolve_directory(const BridgeRequest& request, std::string_view identifier,
                                      const FolderLookup& lookup, PathStyle style) {
  auto decoded = decode_directory_request(request, identifier, lookup, style);
  if (!decoded) return Error{decoded.error()};
  if (decoded->relative.empty()) return std::move(decoded->base);
  std::vector<std::string> segments{std::move(decoded->base), std::move(decoded->relative)};
  return paths::join(segments, style);
}

}  // namespace families

std::unique_ptr<bridge::CommandFamily> make_path_family(ShellContext& context) {
  using Operation = families::TableFamily::Operation;
  const settings::AppSettings& settings = context.settings();
  auto resolve_directory = [&settings](const Invocation& invocation) -> Answer {
    auto path = families::resolve_directory(invocation.request, settings.identifier,
                                            platform::known_folder, families::native_path_style());
    if (!path) return Error{path.error()};
    return BridgeReply::ok(*path);
  };
  return std::make_unique<families::TableFamily>(
      "path", std::vector<std::pair<std::string_view, Operation>>{
                  {"basename", synchronous(basename)},
                  {"dirname", on_path(paths::dirname)},
                  {"extname", on_path(paths::extname)},
                  {"is_absolute", on_path(paths::is_absolute)},
                  {"join", synchronous(join)},
                  {"normalize", on_path(paths::normalize)},
                  {"resolve", synchronous(resolve)},
                  {"resolve_directory", synchronous(resolve_directory)},
              });
}

}  // namespace quillora::shell
