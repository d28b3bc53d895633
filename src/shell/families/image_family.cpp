// Family `image`: RGBA pictures held by resource id. This shell has no image decoders, so
// from_bytes and from_path always fail and say so.
#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "shell/families/families.h"
#include "shell/families/image_resource.h"
#include "shell/families/resource_table.h"
#include "shell/families/table_family.h"
#include "shell/shell_context.h"

namespace quillora::shell {
namespace {

using bridge::Args;
using bridge::BridgeReply;
using bridge::Invocation;
using families::Image;
using Operation = families::TableFamily::Operation;

constexpr std::string_view kNoDecoders =
    "decoding images is not supported: support for ICO or PNG images is not built in";

void fail(Invocation& invocation, const std::string& message) {
  invocation.responder->reply(BridgeReply::error(message));
}

Result<std::shared_ptr<Image>> image_arg(const Args& args) {
  auto rid = args.u64("rid");
  if (!rid) return Error{rid.error()};
  return families::shared_resource_table().get<Image>(*rid, "image");
}

void new_image(Invocation& invocation) {
  Args args(invocation.request);
  auto rgba = args.byte_list("rgba");
  if (!rgba) return fail(invocation, rgba.error());
  auto width = args.u64("width");
  if (!width) return fail(invocation, width.error());
  auto height = args.u64("height");
  if (!height) return fail(invocation, height.error());
  auto image = Image::make(*width, *height, std::move(*rgba));
  if (!image) return fail(invocation, image.error());
  if (invocation.page == nullptr) return fail(invocation, "the calling page has no window");
  // The image belongs to the calling window and goes with it.
  families::ResourceId id =
      families::shared_resource_table().add(std::move(*image), invocation.page->window_label());
  invocation.responder->reply(BridgeReply::ok(id));
}

void rgba(Invocation& invocation) {
  auto image = image_arg(Args(invocation.request));
  if (!image) return fail(invocation, image.error());
  invocation.responder->reply(BridgeReply::ok_bytes((*image)->rgba()));
}

void size(Invocation& invocation) {
  auto image = image_arg(Args(invocation.request));
  if (!image) return fail(invocation, image.error());
  invocation.responder->reply(BridgeReply::ok(
      nlohmann::json{{"width", (*image)->width()}, {"height", (*image)->height()}}));
}

void cannot_decode(Invocation& invocation) { fail(invocation, std::string(kNoDecoders)); }

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_image_family(ShellContext&) {
  return std::make_unique<families::TableFamily>(
      "image", std::vector<std::pair<std::string_view, Operation>>{
                   {"new", new_image},
                   {"from_bytes", cannot_decode},
                   {"from_path", cannot_decode},
                   {"rgba", rgba},
                   {"size", size},
               });
}

}  // namespace quillora::shell
