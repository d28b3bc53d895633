// The answer to one message posted through the web view's script message handler: WebKitGTK
// settles the page's postMessage promise with the text given here. Dropped unanswered, the
// promise settles with undefined.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/page_bridge.h"

namespace quillora::shell::gtk {

class GtkPage;

class GtkMessageAnswer final : public bridge::MessageAnswer {
 public:
  // Holds a reference to `reply` until it is answered or this answer goes. `message` is the
  // posted value; its script context makes the answer's value.
  GtkMessageAnswer(WebKitScriptMessageReply* reply, JSCValue* message,
                   const std::shared_ptr<GtkPage>& page);
  ~GtkMessageAnswer() override;
  GtkMessageAnswer(const GtkMessageAnswer&) = delete;
  GtkMessageAnswer& operator=(const GtkMessageAnswer&) = delete;

  bool document_current() const override;
  void send(std::string text) override;

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::weak_ptr<GtkPage> page_;
  std::uint64_t document_;
};

}  // namespace quillora::shell::gtk
