// What screen readers are told about the program's own windows and buttons, through GTK's
// accessibility objects (ATK, bridged to AT-SPI). GTK names most widgets from their visible
// text; these set a name where that text alone is not enough (several "Cancel" buttons, a
// message dialog GTK names after its kind) and a description read after it.
//
// REQUIRES: called on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace quillora::shell::gtk {

void set_accessible_name(GtkWidget* widget, const std::string& name);
void set_accessible_description(GtkWidget* widget, const std::string& description);

}  // namespace quillora::shell::gtk
