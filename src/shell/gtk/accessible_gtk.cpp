/*
 * Sets the name or description on the accessible object GTK provides for a widget, leaving its
 * visible text unchanged.
 */
#include "shell/gtk/accessible_gtk.h"

namespace quillora::shell::gtk {

void set_accessible_name(GtkWidget* widget, const std::string& name) {
  atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

void set_accessible_description(GtkWidget* widget, const std::string& description) {
  atk_object_set_description(gtk_widget_get_accessible(widget), description.c_str());
}

}  // namespace quillora::shell::gtk
