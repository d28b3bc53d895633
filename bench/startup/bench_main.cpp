// The benchmark program: the application with one command more, `echo`, which answers the raw
// bytes it receives with the same bytes. No command of the product takes and returns bytes, so
// the bridge's byte path is measured through this one, in this program only.
#include <utility>

#include "app/command_table.h"
#include "app/run.h"
#include "platform/thread.h"

namespace {

using namespace quillora;

bool bench_commands(bridge::Invocation& invocation) {
  if (invocation.request.command != "echo") {
    return app::CommandTable::application().dispatch(invocation);
  }
  const bridge::BridgeBody& body = invocation.request.body;
  if (!body.is_bytes()) {
    invocation.responder->reply(bridge::BridgeReply::error("echo takes a bytes payload"));
  } else {
    invocation.responder->reply(bridge::BridgeReply::ok_bytes(body.bytes()));
  }
  return true;
}

}  // namespace

int main() {
  platform::set_main_thread_name();
  app::run_with_commands(bench_commands);
  return 0;
}
