// Native file drops: the window registers itself as the OLE drop target of its frame and of
// the web view's child windows, so files dragged from outside are reported to the shell as
// drag events and never reach the page. Internal to src/shell/win. REQUIRES: main thread,
// OLE initialised.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "shell/backend.h"

namespace quillora::shell::win {

class DropTarget;

// The effect answered to a drag: a copy when files are dragged and the source allows copying,
// otherwise none. `allowed` is the source's DROPEFFECT set as the system passes it in.
DWORD drop_effect(bool dragging_files, DWORD allowed);

class DropRegistration {
 public:
  // `report` receives each drag event, positions in `window`'s client coordinates.
  DropRegistration(HWND window, std::function<void(const DragEvent&)> report);
  ~DropRegistration();
  DropRegistration(const DropRegistration&) = delete;
  DropRegistration& operator=(const DropRegistration&) = delete;

  // Also takes drops over the window's current child windows (the web view's), replacing
  // whatever target they registered. Call once the web view exists.
  void cover_children();

 private:
  void take(HWND window);

  HWND window_;
  DropTarget* target_;
  std::vector<HWND> registered_;
};

}  // namespace quillora::shell::win
