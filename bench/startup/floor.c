/* The floor: the least a shell on this engine can do. One GTK window with one WebKitGTK web
 * view that loads the address given as its first argument.
 *
 * With --bridge it also offers the barest possible page-to-native round trips, for the bridge
 * benchmark to measure against: a custom scheme "floor" whose handler answers every request
 * at once with "{}" (a POST to floor://localhost/echo gets its own body back instead), a
 * message handler "floor" that answers each message at once by evaluating window.__floorReply()
 * in the page, and a message handler with reply "floorReply" that answers each message at once
 * with its own reply, "{}". */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void on_destroy(GtkWidget *widget, gpointer data) {
  (void)widget;
  (void)data;
  gtk_main_quit();
}

/* The whole request body, read as plainly as the engine allows. */
static GBytes *read_body(WebKitURISchemeRequest *request) {
  GInputStream *body = webkit_uri_scheme_request_get_http_body(request);
  if (body == NULL) return g_bytes_new(NULL, 0);
  GByteArray *all = g_byte_array_new();
  guint8 chunk[64 * 1024];
  gssize n;
  while ((n = g_input_stream_read(body, chunk, sizeof chunk, NULL, NULL)) > 0) {
    g_byte_array_append(all, chunk, (guint)n);
  }
  g_object_unref(body);
  return g_byte_array_free_to_bytes(all);
}

static void answer_scheme(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  static const char body[] = "{}";
  int echo = g_str_has_suffix(webkit_uri_scheme_request_get_path(request), "/echo");
  GBytes *bytes = echo ? read_body(request) : g_bytes_new_static(body, sizeof body - 1);
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(bytes));
  g_bytes_unref(bytes);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response,
                                              echo ? "application/octet-stream" : "application/json");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static gboolean answer_with_reply(WebKitUserContentManager *manager, JSCValue *message,
                                  WebKitScriptMessageReply *reply, gpointer data) {
  (void)manager;
  (void)data;
  JSCValue *value = jsc_value_new_string(jsc_value_get_context(message), "{}");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

static void answer_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result,
                           gpointer view) {
  (void)manager;
  (void)result;
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__floorReply()", -1, NULL,
                                      NULL, NULL, NULL, NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  int bridge = argc > 2 && strcmp(argv[2], "--bridge") == 0;
  WebKitWebContext *context = webkit_web_context_get_default();
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  if (bridge) {
    webkit_web_context_register_uri_scheme(context, "floor", answer_scheme, NULL, NULL);
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "floorReply",
                                                                           NULL);
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  if (bridge) {
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(answer_message), view);
    g_signal_connect(content, "script-message-with-reply-received::floorReply",
                     G_CALLBACK(answer_with_reply), NULL);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
