// A whole PageBridge for the fuzz targets: the application's policy and command table, the
// data-channel family, a page that drops its scripts, and main-thread tasks run at once.
#pragma once

#include <memory>
#include <string>

#include "bridge/page_bridge.h"

namespace quillora::bridge::fuzzing {

inline constexpr std::string_view kKey = "0123456789abcdefghij";

class DiscardingPage final : public PageConnection {
 public:
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return true; }
  // Scripts are checked for the one property every one of them must have: valid UTF-8 text.
  void evaluate_script(const std::string& script) override;

 private:
  std::string label_ = "main";
};

PageBridge& fuzz_bridge();
std::shared_ptr<PageConnection> fuzz_page();

}  // namespace quillora::bridge::fuzzing
