/*
 * Builds one PageBridge and one page on first use and hands the same two to every caller. The
 * policy, registry and command handler are never freed, because the bridge is given pointers to
 * them and lives until the process ends.
 */
#include "fuzz_bridge.h"

#include <cstdlib>

#include "app/command_table.h"
#include "bridge/family_registry.h"
#include "policy/access_policy.h"
#include "url/utf8.h"

namespace quillora::bridge::fuzzing {

void DiscardingPage::evaluate_script(const std::string& script) {
  if (url::replace_invalid_utf8(script) != script) std::abort();
}

PageBridge& fuzz_bridge() {
  static auto* policy = policy::AccessPolicy::build(policy::PolicyContext::for_main_address(
                                                        url::Url::parse("http://127.0.0.1:1420/")))
                            .release();
  static auto* families = new FamilyRegistry;
  static auto* handler = new CommandHandler(app::CommandTable::application().handler());
  static PageBridge* bridge = [] {
    BridgeConfig config;
    config.invoke_key = std::string(kKey);
    config.policy = policy;
    config.families = families;
    config.command_handler = handler;
    // Runs on the posting thread, before the post returns, so no queue has to be drained between
    // inputs.
    config.post_to_main = [](std::function<void()> task) { task(); };
    // The registry is still empty here, since its family can only come from the finished bridge.
    auto* made = new PageBridge(std::move(config));
    (void)families->add(made->make_data_channel_family());
    return made;
  }();
  return *bridge;
}

std::shared_ptr<PageConnection> fuzz_page() {
  static auto page = std::make_shared<DiscardingPage>();
  return page;
}

}  // namespace quillora::bridge::fuzzing
