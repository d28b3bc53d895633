#include "shell/gtk/message_answer_gtk.h"

#include "shell/gtk/backend_gtk.h"

namespace quillora::shell::gtk {
namespace {

struct HeldReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// Releasing the reply answers the page (with undefined), so it happens on the main thread even
// when the last holder of the answer goes on a worker thread.
gboolean release_reply(gpointer data) {
  auto* held = static_cast<HeldReply*>(data);
  webkit_script_message_reply_unref(held->reply);
  g_object_unref(held->context);
  delete held;
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkMessageAnswer::GtkMessageAnswer(WebKitScriptMessageReply* reply, JSCValue* message)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}

GtkMessageAnswer::~GtkMessageAnswer() {
  if (reply_ == nullptr) return;
  g_main_context_invoke(nullptr, release_reply, new HeldReply{reply_, context_});
}

void GtkMessageAnswer::send(std::string text) {
  if (reply_ == nullptr) return;
  if (text.size() >= kLargeMessage) release_heap_soon();
  // The engine reads the text from the bytes; they own it, so it is not copied once more.
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer held) { delete static_cast<std::string*>(held); },
      owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  release_reply(new HeldReply{reply_, context_});
  reply_ = nullptr;
  context_ = nullptr;
}

}  // namespace quillora::shell::gtk
