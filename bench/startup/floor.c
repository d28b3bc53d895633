/* The floor: the least a shell on this engine can do. One GTK window with one WebKitGTK web
 * view that loads the address given as its first argument.
 *
 * With --bridge it also offers the barest possible page-to-native round trips, for the bridge
 * benchmark to measure against: a custom scheme "floor" whose handler answers every request
 * at once with "{}" (a POST to floor://localhost/echo gets its own body back instead), a
 * message handler "floor" that answers each message at once by evaluating window.__floorReply()
 * in the page, and a message handler with reply "floorReply" that answers each message at once
 * with its own reply, "{}".
 *
 * With QUILLORA_START_STEPS set it marks its start-up steps on standard error the way the
 * program does ("quillora-start <monotonic seconds> <processor seconds> <step>"), under the program's step names.
 *
 * For the memory figures the engine's memory settings can be varied without a rebuild:
 *   QUILLORA_FLOOR_CACHE_MODEL   viewer | document | browser (the engine's default)
 *   QUILLORA_FLOOR_PAGE_CACHE    0 turns the back/forward cache off
 *   QUILLORA_FLOOR_MEMORY_LIMIT  web process memory limit in MB (memory-pressure settings)
 *   QUILLORA_FLOOR_ACCELERATION  never | on-demand | always (hardware acceleration policy) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void mark(const char *step) {
  const char *wanted = getenv("QUILLORA_START_STEPS");
  if (wanted == NULL || *wanted == '\0') return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "quillora-start %.6f %.6f %s\n", (double)now.tv_sec + now.tv_nsec / 1e9,
          (double)clock() / CLOCKS_PER_SEC, step);
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_COMMITTED) mark("load committed");
  if (event == WEBKIT_LOAD_FINISHED) mark("load finished");
}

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

static WebKitWebContext *make_context(void) {
  const char *limit = getenv("QUILLORA_FLOOR_MEMORY_LIMIT");
  WebKitWebContext *context = NULL;
  if (limit != NULL && *limit != '\0') {
    WebKitMemoryPressureSettings *pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, (guint)atoi(limit));
    webkit_website_data_manager_set_memory_pressure_settings(pressure);
    context = g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, NULL);
    webkit_memory_pressure_settings_free(pressure);
  } else {
    context = webkit_web_context_get_default();
  }
  const char *model = getenv("QUILLORA_FLOOR_CACHE_MODEL");
  if (model != NULL && strcmp(model, "viewer") == 0) {
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  } else if (model != NULL && strcmp(model, "document") == 0) {
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  }
  return context;
}

static void vary_settings(WebKitWebView *view) {
  WebKitSettings *settings = webkit_web_view_get_settings(view);
  const char *page_cache = getenv("QUILLORA_FLOOR_PAGE_CACHE");
  if (page_cache != NULL && strcmp(page_cache, "0") == 0) {
    webkit_settings_set_enable_page_cache(settings, FALSE);
  }
  const char *acceleration = getenv("QUILLORA_FLOOR_ACCELERATION");
  if (acceleration != NULL && strcmp(acceleration, "never") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (acceleration != NULL && strcmp(acceleration, "on-demand") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  } else if (acceleration != NULL && strcmp(acceleration, "always") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
}

int main(int argc, char **argv) {
  mark("run");
  gtk_init(&argc, &argv);
  mark("display open");
  if (argc < 2) return 2;
  int bridge = argc > 2 && strcmp(argv[2], "--bridge") == 0;
  WebKitWebContext *context = make_context();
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
  GtkWidget *view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                 "user-content-manager", content, NULL);
  vary_settings(WEBKIT_WEB_VIEW(view));
  mark("web view created");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  if (bridge) {
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(answer_message), view);
    g_signal_connect(content, "script-message-with-reply-received::floorReply",
                     G_CALLBACK(answer_with_reply), NULL);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  mark("load requested and window shown");
  gtk_main();
  return 0;
}
