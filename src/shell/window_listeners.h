// WindowListeners: the families' window listeners, called in the order they were added.
// Used by the shell runtime (and by test shells, so that they deliver window events the same
// way). REQUIRES: main thread.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "shell/shell_context.h"

namespace quillora::shell {

class WindowListeners {
 public:
  void add(std::shared_ptr<WindowListener> listener) { listeners_.push_back(std::move(listener)); }

  void drag(NativeWindow& window, const DragEvent& event) const {
    for (const auto& listener : listeners_) listener->drag(window, event);
  }
  void menu_activated(NativeWindow& window, const std::shared_ptr<menu::MenuNode>& item) const {
    for (const auto& listener : listeners_) listener->menu_activated(window, item);
  }
  void document_changed(NativeWindow& window) const {
    for (const auto& listener : listeners_) listener->document_changed(window);
  }
  void window_destroyed(NativeWindow& window) const {
    for (const auto& listener : listeners_) listener->window_destroyed(window);
  }

 private:
  std::vector<std::shared_ptr<WindowListener>> listeners_;
};

}  // namespace quillora::shell
