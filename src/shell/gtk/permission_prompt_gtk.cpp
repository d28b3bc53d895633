#include "shell/gtk/permission_prompt_gtk.h"

#include <string>
#include <vector>

#include "shell/gtk/accessible_gtk.h"
#include "shell/gtk/document_origin_gtk.h"

namespace quillora::shell::gtk {
namespace {

// The prompt's window title; the tests find the prompt by it.
constexpr const char* kPromptTitle = "Permission request";

// What a request asks for: one or two permissions (camera and microphone together), and
// the words the prompt uses for it.
struct Asked {
  std::vector<Permission> permissions;
  const char* wants = "";
};

std::optional<Asked> asked_by(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return Asked{{Permission::kNotifications}, "show notifications"};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return Asked{{Permission::kGeolocation}, "know your location"};
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    return Asked{{Permission::kClipboardRead}, "see what you copied to the clipboard"};
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      return Asked{{Permission::kScreen}, "share your screen"};
    }
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) {
      return Asked{{Permission::kCamera, Permission::kMicrophone},
                   "use your camera and microphone"};
    }
    if (video) return Asked{{Permission::kCamera}, "use your camera"};
    if (audio) return Asked{{Permission::kMicrophone}, "use your microphone"};
  }
  return std::nullopt;
}

// One open prompt: the request it answers (one reference) and where to remember the answer.
struct OpenPrompt {
  WebKitPermissionRequest* request;
  PermissionStore* store;
  std::string origin;
  std::vector<Permission> permissions;
};

void on_prompt_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* prompt = static_cast<OpenPrompt*>(data);
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
    const Decision decision = response == GTK_RESPONSE_ACCEPT ? Decision::kAllow : Decision::kBlock;
    // Not being able to write the file only means the site is asked again next time.
    for (Permission permission : prompt->permissions) {
      (void)prompt->store->remember(prompt->origin, permission, decision);
    }
    if (decision == Decision::kAllow) {
      webkit_permission_request_allow(prompt->request);
    } else {
      webkit_permission_request_deny(prompt->request);
    }
  } else {
    webkit_permission_request_deny(prompt->request);  // closed: no this time, nothing kept
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void free_prompt(gpointer data, GClosure*) {
  auto* prompt = static_cast<OpenPrompt*>(data);
  g_object_unref(prompt->request);
  delete prompt;
}

void show_prompt(WebKitWebView* view, WebKitPermissionRequest* request, PermissionStore& store,
                 std::string origin, Asked asked) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  const std::string question = origin + " wants to " + asked.wants;
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "Your answer is remembered for this site.");
  gtk_window_set_title(GTK_WINDOW(dialog), kPromptTitle);
  // GTK names a message dialog after its kind ("Question"); a screen reader announces what it
  // is for, then the question.
  set_accessible_name(dialog, kPromptTitle);
  set_accessible_description(dialog, question);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  auto* prompt = new OpenPrompt{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), &store,
                                std::move(origin), std::move(asked.permissions)};
  // The prompt may go without an answer (its window closes with the page's): the request is
  // then released unanswered, which the engine takes as a no.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_prompt_response), prompt, free_prompt,
                        static_cast<GConnectFlags>(0));
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) {
  auto& store = *static_cast<PermissionStore*>(data);
  auto asked = asked_by(request);
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // Device names only for a site that may already use a camera or microphone.
    std::string origin = document_origin(view);
    bool allowed =
        !origin.empty() && (store.decision(origin, Permission::kCamera) == Decision::kAllow ||
                            store.decision(origin, Permission::kMicrophone) == Decision::kAllow);
    allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
    return TRUE;
  }
  if (!asked) return FALSE;  // the engine's default: refused

  std::string origin = document_origin(view);
  if (origin.empty() || !gtk_widget_get_mapped(GTK_WIDGET(view))) {
    webkit_permission_request_deny(request);  // no site to name, or nobody to ask
    return TRUE;
  }
  bool all_allowed = true;
  for (Permission permission : asked->permissions) {
    switch (store.decision(origin, permission)) {
      case Decision::kBlock:
        webkit_permission_request_deny(request);
        return TRUE;
      case Decision::kAsk:
        all_allowed = false;
        break;
      case Decision::kAllow:
        break;
    }
  }
  if (all_allowed) {
    webkit_permission_request_allow(request);
  } else {
    show_prompt(view, request, store, std::move(origin), std::move(*asked));
  }
  return TRUE;
}

// navigator.permissions.query(): what the store says, without asking.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                   gpointer data) {
  auto& store = *static_cast<PermissionStore*>(data);
  auto permission = permission_named(webkit_permission_state_query_get_name(query));
  if (!permission) return FALSE;
  gchar* origin =
      webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
  Decision decision = origin != nullptr ? store.decision(origin, *permission) : Decision::kBlock;
  g_free(origin);
  webkit_permission_state_query_finish(
      query, decision == Decision::kAllow   ? WEBKIT_PERMISSION_STATE_GRANTED
             : decision == Decision::kBlock ? WEBKIT_PERMISSION_STATE_DENIED
                                            : WEBKIT_PERMISSION_STATE_PROMPT);
  return TRUE;
}

}  // namespace

void handle_permission_requests(WebKitWebView* view, PermissionStore& store) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &store);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), &store);
}

}  // namespace quillora::shell::gtk
