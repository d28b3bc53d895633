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
using bridge::BridgeRequest;
using bridge::Invocation;
using families::Answer;
using families::synchronous;
using menu::Image;
using Operation = families::TableFamily::Operation;

constexpr std::string_view kNoDecoders =
    "decoding images is not supported: support for ICO or PNG images is not built in";

// new: the pixels `rgba`, then `width` and `height`.
struct NewImageRequest {
  std::vector<std::uint8_t> rgba;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Arguments are read in the order rgba, width, height, and the first bad one gives the error.
// Nothing here compares the pixel count with the dimensions; the three values go on to Image::make
// as they came.
Result<NewImageRequest> decode_new_image_request(const BridgeRequest& request) {
  const Args args(request);
  auto rgba = args.byte_list("rgba");
  if (!rgba) return Error{rgba.error()};
  auto width = args.u64("width");
  if (!width) return Error{width.error()};
  auto height = args.u64("height");
  if (!height) return Error{height.error()};
  // The byte list is moved, not copied, since a picture can be large.
  return NewImageRequest{std::move(*rgba), *width, *height};
}

// rgba, size: the image's resource id `rid`.
Result<std::shared_ptr<Image>> decode_image(families::ResourceTable& table,
                                            const BridgeRequest& request) {
  // A bad `rid` argument fails here, before the table is asked.
  auto rid = Args(request).u64("rid");
  if (!rid) return Error{rid.error()};
  return table.get<Image>(*rid, "image");
}

// Decodes, builds the image, then stores it. Each step returns its own error, so a failed request
// adds nothing to the table.
Answer new_image(families::ResourceTable& table, const Invocation& invocation) {
  auto request = decode_new_image_request(invocation.request);
  if (!request) return Error{request.error()};
  // This empties request->rgba; use only the image from here on.
  auto image = Image::make(request->width, request->height, std::move(request->rgba));
  if (!image) return Error{image.error()};
  // Must come before table.add, whose owner label is read through this pointer.
  if (invocation.page == nullptr) return make_error("the calling page has no window");
  // The image belongs to the calling window and goes with it.
  families::ResourceId id = table.add(std::move(*image), invocation.page->window_label());
  return BridgeReply::ok(id);
}

// The pixels go back as a byte reply, unlike `size`, which answers in JSON.
Answer rgba(families::ResourceTable& table, const Invocation& invocation) {
  auto image = decode_image(table, invocation.request);
  if (!image) return Error{image.error()};
  return BridgeReply::ok_bytes((*image)->rgba());
}

// A 2 by 1 image answers {"width": 2, "height": 1}.
Answer size(families::ResourceTable& table, const Invocation& invocation) {
  auto image = decode_image(table, invocation.request);
  if (!image) return Error{image.error()};
  return BridgeReply::ok(
      nlohmann::json{{"width", (*image)->width()}, {"height", (*image)->height()}});
}

// The request is never decoded, so even malformed arguments get this same message.
Answer cannot_decode(const Invocation&) { return make_error(std::string(kNoDecoders)); }

}  // namespace

std::unique_ptr<bridge::CommandFamily> make_image_family(ShellContext& context) {
  families::ResourceTable& table = context.resources();
  // Adapts a plain function to an Operation. `run` is captured by value because the parameter is
  // gone when the operation runs; the table is held by reference, so it must outlive the family.
  auto with_table = [&table](Answer (*run)(families::ResourceTable&, const Invocation&)) {
    return synchronous(
        [&table, run](const Invocation& invocation) { return run(table, invocation); });
  };
  return std::make_unique<families::TableFamily>(
      "image", std::vector<std::pair<std::string_view, Operation>>{
                   {"new", with_table(new_image)},
                   {"from_bytes", synchronous(cannot_decode)},
                   {"from_path", synchronous(cannot_decode)},
                   {"rgba", with_table(rgba)},
                   {"size", with_table(size)},
               });
}

}  // namespace quillora::shell
