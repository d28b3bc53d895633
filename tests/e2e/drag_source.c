/* Test helper: drags one file from a window of its own and drops it at a point of the screen,
 * the way a file manager does (XDND). The pointer is moved with xdotool (XTest), so the drop
 * reaches whatever window lies under the point.
 *
 *   drag_source FILE X Y     exits 0 once the drag has ended, 1 on timeout
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static const char* g_file;
static int g_x, g_y;
static int g_status = 1;

static void on_data_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info,
                        guint time, gpointer user) {
  (void)w;
  (void)c;
  (void)info;
  (void)time;
  (void)user;
  char* uri = g_filename_to_uri(g_file, NULL, NULL);
  char* uris[] = {uri, NULL};
  gtk_selection_data_set_uris(data, uris);
  g_free(uri);
}

static gboolean quit_soon(gpointer user) {
  (void)user;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static void on_drag_end(GtkWidget* w, GdkDragContext* c, gpointer user) {
  (void)w;
  (void)c;
  (void)user;
  g_status = 0;
  g_timeout_add(300, quit_soon, NULL);
}

static gboolean start_drag(gpointer user) {
  (void)user;
  char script[512];
  snprintf(script, sizeof script,
           "mousemove 1100 1100 mousedown 1 mousemove 1120 1120 sleep 0.2 "
           "mousemove %d %d sleep 0.3 mousemove %d %d sleep 0.3 mouseup 1",
           g_x, g_y, g_x + 4, g_y + 4);
  gchar* argv[] = {"sh", "-c", NULL, NULL};
  gchar* command = g_strdup_printf("xdotool %s", script);
  argv[2] = command;
  g_spawn_async(NULL, argv, NULL, G_SPAWN_SEARCH_PATH, NULL, NULL, NULL, NULL);
  g_free(command);
  return G_SOURCE_REMOVE;
}

static gboolean on_map(GtkWidget* w, GdkEvent* e, gpointer user) {
  (void)w;
  (void)e;
  (void)user;
  g_timeout_add(300, start_drag, NULL);
  return FALSE;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: drag_source FILE X Y\n");
    return 2;
  }
  g_file = argv[1];
  g_x = atoi(argv[2]);
  g_y = atoi(argv[3]);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 1000, 1000);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
  g_timeout_add(15000, quit_soon, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return g_status;
}
