#include "shell/gtk/menu_gtk.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "shell/menu/image.h"

namespace quillora::shell::gtk {
namespace {

using menu::MenuKind;
using menu::MenuNode;
using menu::PredefinedAction;

// Icons in menus are drawn at the size of a small icon.
constexpr int kIconSize = 16;

// GDK names of the keys whose canonical name is not a GDK name as it stands.
struct KeyName {
  std::string_view key;
  const char* gdk;
};
constexpr std::array kGdkNames = {
    KeyName{"Space", "space"},
    KeyName{"Enter", "Return"},
    KeyName{"Backspace", "BackSpace"},
    KeyName{"PageUp", "Page_Up"},
    KeyName{"PageDown", "Page_Down"},
    KeyName{"Plus", "plus"},
    KeyName{"-", "minus"},
    KeyName{"=", "equal"},
    KeyName{"[", "bracketleft"},
    KeyName{"]", "bracketright"},
    KeyName{"\\", "backslash"},
    KeyName{";", "semicolon"},
    KeyName{"'", "apostrophe"},
    KeyName{",", "comma"},
    KeyName{".", "period"},
    KeyName{"/", "slash"},
    KeyName{"`", "grave"},
};

struct GtkAccelerator {
  guint key = 0;
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
};

std::optional<GtkAccelerator> to_gtk(const menu::Accelerator& accelerator) {
  std::string name = accelerator.key;
  for (const KeyName& row : kGdkNames) {
    if (row.key == accelerator.key) name = row.gdk;
  }
  // Letters are named in lower case: GDK's upper-case names mean the shifted key.
  if (name.size() == 1) name[0] = ascii_lower(name[0]);
  GtkAccelerator out;
  out.key = gdk_keyval_from_name(name.c_str());
  int modifiers = 0;
  if (accelerator.ctrl) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.super) modifiers |= GDK_SUPER_MASK;
  out.modifiers = static_cast<GdkModifierType>(modifiers);
  if (out.key == GDK_KEY_VoidSymbol || !gtk_accelerator_valid(out.key, out.modifiers)) {
    return std::nullopt;
  }
  return out;
}

// What an item's "activate" signal needs; freed with the item.
struct Activation {
  MenuHost* host;
  std::weak_ptr<MenuNode> node;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  if (auto node = activation->node.lock()) activation->host->menu_item_activated(node);
}

void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// A picture of the icon item's image, or null when it has none.
GtkWidget* icon_picture(const MenuNode& node) {
  auto image = std::dynamic_pointer_cast<menu::Image>(node.icon);
  if (!image) return nullptr;
  // The pixbuf borrows the bytes only for the scaling below; the image outlives that.
  GdkPixbuf* full = gdk_pixbuf_new_from_data(
      image->rgba().data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image->width()),
      static_cast<int>(image->height()), static_cast<int>(image->width() * 4), nullptr, nullptr);
  GdkPixbuf* small = gdk_pixbuf_scale_simple(full, kIconSize, kIconSize, GDK_INTERP_BILINEAR);
  g_object_unref(full);
  GtkWidget* picture = gtk_image_new_from_pixbuf(small);
  g_object_unref(small);
  return picture;
}

GtkWidget* labelled_item(const MenuNode& node) {
  if (node.kind() == MenuKind::kCheckItem) {
    GtkWidget* item = gtk_check_menu_item_new_with_label(node.text.c_str());
    // Before the signal is connected: setting the state activates the item.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
    return item;
  }
  GtkWidget* picture = node.kind() == MenuKind::kIconItem ? icon_picture(node) : nullptr;
  if (picture == nullptr) return gtk_menu_item_new_with_label(node.text.c_str());
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* label = gtk_accel_label_new(node.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(row), picture, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), row);
  return item;
}

GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (child != nullptr && GTK_IS_ACCEL_LABEL(child)) return GTK_ACCEL_LABEL(child);
  return nullptr;
}

// build_item and build_menu call each other once per level of submenus: the model keeps every
// menu within kMaxMenuDepth levels, so the recursion is that shallow at most.
GtkWidget* build_menu(const std::shared_ptr<MenuNode>& menu, MenuHost& host,
                      GtkAccelGroup* accelerators);

GtkWidget* build_item(const std::shared_ptr<MenuNode>& node, MenuHost& host,
                      GtkAccelGroup* accelerators) {
  if (node->kind() == MenuKind::kPredefined && node->action == PredefinedAction::kSeparator) {
    return gtk_separator_menu_item_new();
  }
  GtkWidget* item = labelled_item(*node);
  gtk_widget_set_sensitive(item, node->enabled);
  if (node->holds_items()) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(node, host, accelerators));
    return item;
  }
  if (node->accelerator) {
    if (auto key = to_gtk(*node->accelerator)) {
      if (accelerators != nullptr) {
        gtk_widget_add_accelerator(item, "activate", accelerators, key->key, key->modifiers,
                                   GTK_ACCEL_VISIBLE);
      } else if (GtkAccelLabel* label = accel_label_of(item)) {
        gtk_accel_label_set_accel(label, key->key, key->modifiers);
      }
    }
  }
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new Activation{&host, node},
                        free_activation, static_cast<GConnectFlags>(0));
  return item;
}

GtkWidget* build_menu(const std::shared_ptr<MenuNode>& menu, MenuHost& host,
                      GtkAccelGroup* accelerators) {
  GtkWidget* widget = gtk_menu_new();
  if (accelerators != nullptr) gtk_menu_set_accel_group(GTK_MENU(widget), accelerators);
  for (const auto& item : menu->items()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), build_item(item, host, accelerators));
  }
  return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const std::shared_ptr<MenuNode>& menu, MenuHost& host,
                          GtkAccelGroup* accelerators) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& item : menu->items()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), build_item(item, host, accelerators));
  }
  return bar;
}

GtkWidget* build_popup_menu(const std::shared_ptr<MenuNode>& menu, MenuHost& host) {
  return build_menu(menu, host, nullptr);
}

}  // namespace quillora::shell::gtk
