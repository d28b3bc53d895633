// GTK drawings of the portable menu model: a GtkMenuBar for a window, a GtkMenu for a context
// menu. A drawing is a snapshot of the model; to show a change, build it again.
//
// REQUIRES: main thread.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "shell/menu/menu_model.h"

namespace quillora::shell::gtk {

// What a drawn menu reports back. The host must outlive every drawing it was given to (a
// window destroys its menu bar and its context menu before it goes).
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // An item was activated: a page-defined one or a predefined one. A check item's widget has
  // flipped its own mark; the model is the host's to change.
  virtual void menu_item_activated(const std::shared_ptr<menu::MenuNode>& item) = 0;
};

// A menu bar with an entry for each item of `menu`. Accelerators are added to `accelerators`,
// so that they work while the bar's window has the focus.
GtkWidget* build_menu_bar(const std::shared_ptr<menu::MenuNode>& menu, MenuHost& host,
                          GtkAccelGroup* accelerators);
// A context menu with the items of `menu`; accelerators are shown, not bound.
GtkWidget* build_popup_menu(const std::shared_ptr<menu::MenuNode>& menu, MenuHost& host);

}  // namespace quillora::shell::gtk
