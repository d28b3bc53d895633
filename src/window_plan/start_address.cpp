/*
 * Picks the base address by build kind and returns it, or the page path resolved against it, as
 * text.
 */
#include "url/url.h"
#include "window_plan/window_plan.h"

namespace quillora::window_plan {

Result<std::string> resolve_start_address(const std::string& content_path,
                                          const settings::AppSettings& settings) {
  const auto& base = settings.development_build ? settings.dev_server_url : settings.start_url;
  // Comes first, so even an absolute `content_path` fails without a base.
  if (!base) return make_error("no start address is configured");
  // "index.html" stands for the start address itself, query and all.
  if (content_path == "index.html") return base->href();
  // Against a base ending in `/app/?v=1`, `help.html` gives `/app/help.html`, without the query.
  auto resolved = url::Url::parse(content_path, &*base);
  if (!resolved) return make_error("the page path " + content_path + " is not a valid address");
  return resolved->href();
}

}  // namespace quillora::window_plan
