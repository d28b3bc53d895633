/*
 * Turns a drag from another program over the web view into enter, over, leave and drop reports to
 * the window's drag callback, and keeps the engine out of it. The paths arrive later than the drag
 * itself: on_motion and on_drop request them and set a flag, and on_data tells from the flags
 * which report is due. The handlers share one DropState, passed to them as a raw pointer, so it
 * must stay alive until remove_drop_handling has disconnected them.
 */
#include "shell/gtk/drop_gtk.h"

#include <string>
#include <vector>

#include "shell/gtk/window_gtk.h"

namespace quillora::shell::gtk {
namespace {

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag that started inside this program (text or an element of the page) is the page's
// business; only drags from outside are taken over.
bool from_outside(GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == nullptr;
}

// GTK gives widget coordinates in logical pixels; at scale factor 2, (10, 20) becomes (20, 40).
PhysicalPosition physical(GtkWidget* widget, int x, int y) {
  int scale = gtk_widget_get_scale_factor(widget);
  return {x * scale, y * scale};
}

void report(DropState& state, DragKind kind, std::vector<std::string> paths,
            PhysicalPosition position) {
  DragEvent event;
  event.kind = kind;
  event.paths = std::move(paths);
  event.position = position;
  if (auto& on_drag = state.window->events().drag) on_drag(*state.window, event);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                   gpointer data) {
  if (!from_outside(context)) return FALSE;
  auto& state = *static_cast<DropState*>(data);
  if (state.leave_check != 0) {  // GTK sent a leave, but the drag came back at once
    g_source_remove(state.leave_check);
    state.leave_check = 0;
  }
  if (!state.dragging) {
    state.dragging = true;
    state.awaiting_enter = true;
    // The enter report waits for the paths, so the position is kept until on_data sends it. Until
    // then on_motion reports no moves, and the callback gets kEnter before any kOver.
    state.enter_position = physical(widget, x, y);
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
  } else if (!state.awaiting_enter) {
    report(state, DragKind::kOver, {}, physical(widget, x, y));
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;  // the engine never sees the drag
}

gboolean finish_leave(gpointer data) {
  auto& state = *static_cast<DropState*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; a stale id would be
  // passed to g_source_remove later.
  state.leave_check = 0;
  // A drop that followed the leave has set awaiting_drop, or has already cleared dragging in
  // on_data; either way no leave is reported.
  if (state.dragging && !state.awaiting_drop) {
    state.dragging = false;
    state.awaiting_enter = false;
    report(state, DragKind::kLeave, {}, {});
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  if (!from_outside(context)) return;
  auto& state = *static_cast<DropState*>(data);
  // This signal has no return value to claim it with, so stopping the emission is what keeps the
  // web view's own handler from running.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave just before every drop; wait a turn of the loop to tell them apart.
  if (state.dragging && state.leave_check == 0) state.leave_check = g_idle_add(finish_leave, data);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                 gpointer data) {
  if (!from_outside(context)) return FALSE;
  auto& state = *static_cast<DropState*>(data);
  state.dragging = true;
  state.awaiting_drop = true;
  state.drop_position = physical(widget, x, y);
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

// Entries that are not local file URIs are skipped, and a selection without URIs gives an empty
// list.
std::vector<std::string> paths_of(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

void on_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* selection,
             guint, guint time, gpointer data) {
  if (!from_outside(context)) return;
  auto& state = *static_cast<DropState*>(data);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  // A reply can come after finish_leave gave up the enter, or after an earlier reply served both
  // requests; it is then dropped.
  if (!state.awaiting_enter && !state.awaiting_drop) return;
  auto paths = paths_of(selection);
  // Both flags are set when the drop comes before the first reply. That one reply then reports the
  // enter and the drop in order, which is why the paths are copied here and moved only below.
  if (state.awaiting_enter) {
    state.awaiting_enter = false;
    report(state, DragKind::kEnter, paths, state.enter_position);
  }
  if (state.awaiting_drop) {
    state.awaiting_drop = false;
    state.dragging = false;
    report(state, DragKind::kDrop, std::move(paths), state.drop_position);
    // The FALSE tells the source not to delete its data: the drop is a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
  }
}

}  // namespace

std::unique_ptr<DropState> install_drop_handling(GtkNativeWindow& window) {
  auto state = std::make_unique<DropState>();
  state->window = &window;
  GtkWidget* widget = GTK_WIDGET(window.webview());
  // These run before the web view's own handlers (the signals run their class handler last).
  g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), state.get());
  g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), state.get());
  g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), state.get());
  g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), state.get());
  // The signals hold the address of the heap object, which stays the same when the unique_ptr is
  // moved.
  return state;
}

void remove_drop_handling(DropState& state) {
  // A pending idle call holds a pointer to the state and would run after the state is freed.
  if (state.leave_check != 0) g_source_remove(state.leave_check);
  state.leave_check = 0;
  if (GtkWidget* widget = GTK_WIDGET(state.window->webview())) {
    g_signal_handlers_disconnect_by_data(widget, &state);
  }
}

}  // namespace quillora::shell::gtk
