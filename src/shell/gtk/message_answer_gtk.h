// The answer to one message posted through the web view's script message handler: WebKitGTK
// settles the page's postMessage promise with the text given here. Dropped unanswered, the
// promise settles with undefined.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "bridge/page_bridge.h"

namespace quillora::shell::gtk {

class GtkMessageAnswer final : public bridge::MessageAnswer {
 public:
  // Holds a reference to `reply` until it is answered or this answer goes. `message` is the
  // posted value; its script context makes the answer's value.
  GtkMessageAnswer(WebKitScriptMessageReply* reply, JSCValue* message);
  ~GtkMessageAnswer() override;
  GtkMessageAnswer(const GtkMessageAnswer&) = delete;
  GtkMessageAnswer& operator=(const GtkMessageAnswer&) = delete;

  void send(std::string text) override;

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace quillora::shell::gtk
