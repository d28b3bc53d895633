/*
 * Connects the open operation to the shell. Setup creates one opener and remembers the context's
 * worker pool, and make_family passes both to a command family. That family posts each open
 * request to the pool, where the opener runs and the responder receives the outcome. Setup has to
 * succeed before make_family is called, because the pool pointer is null until then.
 */
#include "open/external_open.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "open/external_opener.h"
#include "open/link_interceptor.h"
#include "shell/shell_context.h"
#include "shell/worker_pool.h"

namespace quillora::open {
namespace {

constexpr std::string_view kFeatureName = "shell";
constexpr std::string_view kOpenOperation = "open";

class ShellFamily final : public bridge::CommandFamily {
 public:
  ShellFamily(std::shared_ptr<const ExternalOpener> opener, shell::WorkerPool& workers)
      : opener_(std::move(opener)), workers_(workers) {}

  std::string_view name() const override { return kFeatureName; }

  std::vector<std::string_view> operations() const override { return {kOpenOperation}; }

  bool handle(std::string_view operation, bridge::Invocation& invocation) override {
    // Returning false leaves the responder unused, so no reply is sent from here.
    if (operation != kOpenOperation) return false;
    // Handing a target to the system can block (a program starting, a slow desktop
    // service), so it never runs on the window's thread.
    workers_.post(
        [opener = opener_, request = invocation.request, responder = invocation.responder] {
          // The task holds its own copies of the opener pointer, the request and the responder,
          // and does not capture this, so it never touches the family object.
          auto opened = opener->open(request);
          responder->reply(opened ? bridge::BridgeReply::ok(nullptr)
                                  : bridge::BridgeReply::error(opened.error()));
        });
    return true;
  }

 private:
  std::shared_ptr<const ExternalOpener> opener_;
  // Held by reference, so the pool must outlive the family.
  shell::WorkerPool& workers_;
};

class ExternalOpenFeature final : public shell::Feature {
 public:
  std::string_view name() const override { return kFeatureName; }
  std::string page_script() const override { return link_interceptor_script(); }

  Result<void> setup(shell::ShellContext& context, const std::string*) override {
    auto opener = ExternalOpener::create();
    // On failure both members stay unset and the error text is passed on unchanged.
    if (!opener) return Error{opener.error()};
    opener_ = std::make_shared<const ExternalOpener>(std::move(*opener));
    workers_ = &context.workers();
    return {};
  }

  std::unique_ptr<bridge::CommandFamily> make_family() override {
    // Every family shares the same opener, so the rule is not compiled again.
    return std::make_unique<ShellFamily>(opener_, *workers_);
  }

 private:
  std::shared_ptr<const ExternalOpener> opener_;
  shell::WorkerPool* workers_ = nullptr;
};

}  // namespace

std::unique_ptr<shell::Feature> make_external_open_feature() {
  return std::make_unique<ExternalOpenFeature>();
}

}  // namespace quillora::open
