// Native file drops: files dragged from outside onto the web view are reported to the shell
// as drag events and never reach the engine, which would otherwise navigate to the first one.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/backend.h"

namespace quillora::shell::gtk {

class GtkNativeWindow;

struct DropState {
  GtkNativeWindow* window = nullptr;
  bool dragging = false;        // an outside drag is over the web view
  bool awaiting_enter = false;  // the paths for the enter event have been requested
  bool awaiting_drop = false;   // the paths for the drop have been requested
  guint leave_check = 0;        // idle source deciding whether a leave was a drop
  PhysicalPosition enter_position;
  PhysicalPosition drop_position;
};

std::unique_ptr<DropState> install_drop_handling(GtkNativeWindow& window);
void remove_drop_handling(DropState& state);

}  // namespace quillora::shell::gtk
