// Family `image`: RGBA pictures held by resource id. This shell has no image decoders, so
// from_bytes and from_path always fail and say so.
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"
#include "shell/families/table_family.h"
#include "shell/menu/image.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::Invocation;
using menu::Image;
using Operation = families::TableFamily::Operation;

constexpr std::string_view kNoDecoders =
    "decoding images is not supported: support for ICO or PNG images is not built in";

void fail(Invocation& invocation, const std::string& message) {
  invocation.responder->reply(BridgeReply::error(message));
}

// `rgba`: a sequence of byte values (a page's Uint8Array arrives as one).
Result<std::vector<std::uint8_t>> byte_list(const Args& args, std::string_view key) {
  auto value = args.value(key);
  if (!value) return Error{value.error()};
  const nlohmann::json& list = **value;
  if (!list.is_array()) {
    return args.error(key, "invalid type: " + bridge::describe_json_value(list) +
                               ", expected a sequence of bytes");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size());
  for (const nlohmann::json& item : list) {
    const bool in_range = (item.is_number_unsigned() && item.get<std::uint64_t>() <= 255) ||
                          (item.is_number_integer() && item.get<std::int64_t>() >= 0 &&
                           item.get<std::int64_t>() <= 255);
    if (!in_range) {
      return args.error(key, "invalid value: " + bridge::describe_json_value(item) +
                                 ", expected a byte (0 to 255)");
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

Result<std::shared_ptr<Image>> image_arg(families::ResourceTable& table, const Args& args) {
  auto rid = args.u64("rid");
  if (!rid) return Error{rid.error()};
  return table.get<Image>(*rid, "image");
}

void new_image(families::ResourceTable& table, Invocation& invocation) {
  Args args(invocation.request);
  auto rgba = byte_list(args, "rgba");
  if (!rgba) return fail(invocation, rgba.error());
  auto width = args.u64("width");
  if (!width) return fail(invocation, width.error());
  auto height = args.u64("height");
  if (!height) return fail(invocation, height.error());
  auto image = Image::make(*width, *height, std::move(*rgba));
  if (!image) return fail(invocation, image.error());
  if (invocation.page == nullptr) return fail(invocation, "the calling page has no window");
  // The image belongs to the calling window and goes with it.
  families::ResourceId id = table.add(std::move(*image), invocation.page->window_label());
  invocation.responder->reply(BridgeReply::ok(id));
}

void rgba(families::ResourceTable& table, Invocation& invocation) {
  auto image = image_arg(table, Args(invocation.request));
  if (!image) return fail(invocation, image.error());
  invocation.responder->reply(BridgeReply::ok_bytes((*image)->rgba()));
}

void size(families::ResourceTable& table, Invocation& invocation) {
  auto image = image_arg(table, Args(invocation.request));
  if (!image) return fail(invocation, image.error());
  invocation.responder->reply(BridgeReply::ok(
      nlohmann::json{{"width", (*image)->width()}, {"height", (*image)->height()}}));
}

void cannot_decode(Invocation& invocation) { fail(invocation, std::string(kNoDecoders)); }

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_image_family(ShellContext& context) {
  families::ResourceTable& table = context.resources();
  auto with_table = [&table](void (*run)(families::ResourceTable&, Invocation&)) -> Operation {
    return [&table, run](Invocation& invocation) { run(table, invocation); };
  };
  return std::make_unique<families::TableFamily>(
      "image", std::vector<std::pair<std::string_view, Operation>>{
                   {"new", with_table(new_image)},
                   {"from_bytes", cannot_decode},
                   {"from_path", cannot_decode},
                   {"rgba", with_table(rgba)},
                   {"size", with_table(size)},
               });
}

}  // namespace quillora::shell
