#include "shell/gtk/downloads_gtk.h"

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/folders.h"
#include "platform/open.h"
#include "shell/download_name.h"
#include "shell/gtk/accessible_gtk.h"

namespace quillora::shell::gtk {
namespace {

constexpr const char* kPartSuffix = ".part";
// The engine writes a download to its destination with this added, and renames it when done.
constexpr const char* kEngineSuffix = ".wkdownload";
// Downloads a page may start between two presses of the user's in its view. The engine does not
// say whether a download came from a gesture; a press is something no script can make.
constexpr int kDownloadsPerPress = 3;

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string download_folder() {
  if (auto folder = platform::known_folder(platform::KnownFolder::kDownloads)) return *folder;
  if (auto home = platform::known_folder(platform::KnownFolder::kHome)) return *home;
  return "/tmp";
}

// The one "Downloads" window and the downloads it lists.
class DownloadList {
 public:
  // The window, created (beside `near`) on first use.
  GtkWidget* rows(GtkWidget* near);
  void set_title(const std::string& title) {
    if (window_ != nullptr) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  }
  // Names chosen for downloads still running: the files do not exist yet, but are taken.
  std::set<std::string> reserved;
  // Shows, in the list's one row for them, that one more download was blocked.
  void count_blocked(GtkWidget* near);

 private:
  GtkWidget* window_ = nullptr;
  GtkWidget* rows_ = nullptr;
  GtkWidget* blocked_row_ = nullptr;
  int blocked_ = 0;
};

GtkWidget* DownloadList::rows(GtkWidget* near) {
  if (window_ == nullptr) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, "Downloads");
    gtk_window_set_default_size(window, 420, -1);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (near != nullptr && GTK_IS_WINDOW(near)) {
      gtk_window_set_transient_for(window, GTK_WINDOW(near));
      gtk_window_set_destroy_with_parent(window, TRUE);
    }
    rows_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(rows_), 10);
    gtk_container_add(GTK_CONTAINER(window_), rows_);
    // Closing it only hides it; the next download shows it again.
    g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* list = static_cast<DownloadList*>(self);
                       list->window_ = nullptr;
                       list->rows_ = nullptr;
                       list->blocked_row_ = nullptr;
                       list->blocked_ = 0;
                     }),
                     this);
  }
  gtk_widget_show_all(window_);
  return rows_;
}

void DownloadList::count_blocked(GtkWidget* near) {
  GtkWidget* rows = this->rows(near);
  if (blocked_row_ == nullptr) {
    blocked_row_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(blocked_row_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(blocked_row_), 0);
    gtk_box_pack_start(GTK_BOX(rows), blocked_row_, FALSE, FALSE, 0);
    gtk_widget_show(blocked_row_);
  }
  ++blocked_;
  const std::string count = std::to_string(blocked_) + (blocked_ == 1 ? " download" : " downloads");
  const std::string text = "Blocked " + count +
                           " a page started on its own. A click or a key press in the page lets "
                           "it download again.";
  gtk_label_set_text(GTK_LABEL(blocked_row_), text.c_str());
  set_title("Blocked " + count);
}

DownloadList& download_list() {
  static DownloadList list;
  return list;
}

// What a row's "Open" and "Show in folder" buttons open. Owned by the row, so that the
// buttons keep working while the row is shown, long after the download itself is gone.
struct RowTargets {
  std::string file;
  std::string folder;
};

// One download: its row in the list and where its bytes go.
struct Download {
  WebKitDownload* download = nullptr;  // not a reference: the item goes with the download
  std::string folder;
  std::string name;  // final file name, reserved while running
  GtkWidget* row = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* cancel = nullptr;
  GtkWidget* open = nullptr;
  GtkWidget* show = nullptr;
  RowTargets* targets = nullptr;  // the row's; valid while `row` is set
  bool ended = false;

  std::string final_path() const { return folder + "/" + name; }
  std::string part_path() const { return final_path() + kPartSuffix; }
};

// The buttons' labels are the same in every row: screen readers hear which file each is for.
void name_row_buttons(const Download& item) {
  set_accessible_name(item.cancel, "Cancel " + item.name);
  set_accessible_name(item.open, "Open " + item.name);
  set_accessible_name(item.show, "Show " + item.name + " in its folder");
}

// Opens a file or folder with the system's default handler, which takes addresses: the path
// goes as a file URI.
void open_in_background(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  std::string target(uri);
  g_free(uri);
  // The system's default handler may take a moment to start: not on the main thread.
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new std::string(std::move(target)),
                       [](gpointer data) { delete static_cast<std::string*>(data); });
  g_task_run_in_thread(task, [](GTask*, gpointer, gpointer data, GCancellable*) {
    (void)platform::open_with_default(*static_cast<std::string*>(data));
  });
  g_object_unref(task);
}

void end(Download& item) {
  item.ended = true;
  download_list().reserved.erase(item.name);
  if (item.row != nullptr) gtk_widget_set_sensitive(item.cancel, FALSE);
}

void remove_part(const Download& item) {
  // The engine removes what it wrote; a leftover of ours would only confuse the user.
  if (exists(item.part_path())) unlink(item.part_path().c_str());
}

// The list belongs beside the window of the page, or beside the window that opened it for a
// pop-up, so that it stays when the pop-up closes.
GtkWidget* window_near(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  GtkWidget* near = gtk_widget_get_toplevel(GTK_WIDGET(view));
  while (GTK_IS_WINDOW(near) && gtk_window_get_transient_for(GTK_WINDOW(near)) != nullptr) {
    near = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(near)));
  }
  return near;
}

// Whether `view`'s page may start one more download: at most kDownloadsPerPress since the user
// last pressed a button or key in the view (or since it was made).
bool take_download(WebKitWebView* view) {
  static constexpr const char* kLeft = "quillora-downloads-left";
  if (g_object_get_data(G_OBJECT(view), kLeft) == nullptr) {
    // The view's own handlers run after these, so the press is counted before the page sees it.
    auto refill = +[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
      g_object_set_data(G_OBJECT(widget), kLeft, GINT_TO_POINTER(kDownloadsPerPress + 1));
      return FALSE;
    };
    g_signal_connect(view, "button-press-event", G_CALLBACK(refill), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(refill), nullptr);
    // Stored one higher, so that none left is not "never set".
    g_object_set_data(G_OBJECT(view), kLeft, GINT_TO_POINTER(kDownloadsPerPress + 1));
  }
  const int left = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kLeft)) - 1;
  if (left == 0) return false;
  g_object_set_data(G_OBJECT(view), kLeft, GINT_TO_POINTER(left));
  return true;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& item = *static_cast<Download*>(data);
  auto& list = download_list();
  item.folder = download_folder();
  // A download folder named in user-dirs.dirs may not exist yet.
  g_mkdir_with_parents(item.folder.c_str(), 0755);
  item.name = free_download_name(
      safe_download_name(suggested != nullptr ? suggested : ""), [&](const std::string& name) {
        // Every name the bytes pass through is taken when anything has it, a symlink too: the
        // engine would write through it.
        const std::string path = item.folder + "/" + name;
        return list.reserved.count(name) > 0 || exists(path) || exists(path + kPartSuffix) ||
               exists(path + kPartSuffix + kEngineSuffix);
      });
  list.reserved.insert(item.name);

  gchar* uri = g_filename_to_uri(item.part_path().c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  g_free(uri);

  GtkWidget* rows = list.rows(window_near(webkit_download_get_web_view(download)));
  item.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* label = item.label = gtk_label_new(item.name.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  // Room for the name: an ellipsized label would otherwise shrink to its ellipsis.
  gtk_label_set_width_chars(GTK_LABEL(label), 24);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  item.progress = gtk_progress_bar_new();
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(item.progress), TRUE);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(item.progress), "Starting");
  item.cancel = gtk_button_new_with_mnemonic("_Cancel");
  item.open = gtk_button_new_with_mnemonic("_Open");
  item.show = gtk_button_new_with_mnemonic("_Show in folder");
  name_row_buttons(item);
  gtk_widget_set_sensitive(item.open, FALSE);
  gtk_widget_set_sensitive(item.show, FALSE);
  gtk_box_pack_start(GTK_BOX(item.row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(item.row), item.progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(item.row), item.cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(item.row), item.open, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(item.row), item.show, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rows), item.row, FALSE, FALSE, 0);
  item.targets = new RowTargets{item.final_path(), item.folder};
  g_object_set_data_full(G_OBJECT(item.row), "quillora-download-targets", item.targets,
                         [](gpointer data) { delete static_cast<RowTargets*>(data); });
  // The row may go with the window before the download ends.
  g_signal_connect(item.row, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* gone = static_cast<Download*>(data);
                     gone->row = nullptr;
                     gone->targets = nullptr;
                   }),
                   &item);
  g_signal_connect_swapped(item.cancel, "clicked", G_CALLBACK(webkit_download_cancel), download);
  g_signal_connect(item.open, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     open_in_background(static_cast<RowTargets*>(data)->file);
                   }),
                   item.targets);
  g_signal_connect(item.show, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     open_in_background(static_cast<RowTargets*>(data)->folder);
                   }),
                   item.targets);
  gtk_widget_show_all(item.row);
  list.set_title("Downloading " + item.name);
  return TRUE;
}

void on_progress(WebKitDownload* download, GParamSpec*, gpointer data) {
  auto& item = *static_cast<Download*>(data);
  if (item.ended || item.row == nullptr) return;
  const double fraction = webkit_download_get_estimated_progress(download);
  const int percent = static_cast<int>(std::lround(fraction * 100));
  const std::string text = std::to_string(percent) + "%";
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(item.progress), fraction);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(item.progress), text.c_str());
  download_list().set_title("Downloading " + item.name + " (" + text + ")");
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& item = *static_cast<Download*>(data);
  if (item.name.empty()) return;  // failed before it had a place
  end(item);
  remove_part(item);
  const bool cancelled =
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  if (item.row != nullptr) {
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(item.progress), cancelled ? "Cancelled" : "Failed");
  }
  download_list().set_title((cancelled ? "Download cancelled: " : "Download failed: ") + item.name);
}

void on_finished(WebKitDownload*, gpointer data) {
  auto& item = *static_cast<Download*>(data);
  if (item.ended || item.name.empty()) return;  // "failed" came first
  // Complete: the bytes take their final name, unless a file of that name appeared meanwhile,
  // in which case the next free name is taken.
  std::string name = item.name;
  GFile* part = g_file_new_for_path(item.part_path().c_str());
  bool moved = false;
  for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
    GFile* target = g_file_new_for_path((item.folder + "/" + name).c_str());
    moved = g_file_move(part, target, G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr,
                        nullptr);
    g_object_unref(target);
    if (!moved) {
      name = free_download_name(
          name, [&](const std::string& n) { return exists(item.folder + "/" + n); });
    }
  }
  g_object_unref(part);
  end(item);
  if (!moved) {
    remove_part(item);
    if (item.row != nullptr) gtk_progress_bar_set_text(GTK_PROGRESS_BAR(item.progress), "Failed");
    download_list().set_title("Download failed: " + item.name);
    return;
  }
  item.name = name;
  if (item.row != nullptr) {
    gtk_label_set_text(GTK_LABEL(item.label), item.name.c_str());
    item.targets->file = item.final_path();
    name_row_buttons(item);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(item.progress), 1.0);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(item.progress), "Done");
    gtk_widget_set_sensitive(item.open, TRUE);
    gtk_widget_set_sensitive(item.show, TRUE);
  }
  download_list().set_title("Downloaded " + item.name);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // A page starting downloads on its own gets a few, not a folder full: the rest are cancelled
  // before anything is written, and the list says so.
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view != nullptr && !take_download(view)) {
    webkit_download_cancel(download);
    download_list().count_blocked(window_near(view));
    return;
  }
  auto* item = new Download;
  item->download = download;
  // Never replace a file: the name is free, and the engine must not overwrite one that
  // appears under it meanwhile.
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), item);
  g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(on_progress), item);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), item);
  // The item lives as long as the download object; "finished" comes last, after success and
  // after failure.
  g_signal_connect_data(
      download, "finished", G_CALLBACK(on_finished), item,
      [](gpointer data, GClosure*) {
        auto* item = static_cast<Download*>(data);
        if (!item->ended) download_list().reserved.erase(item->name);
        // The row stays in the list with what its buttons open; nothing of it reaches back.
        if (item->row != nullptr) {
          g_signal_handlers_disconnect_by_data(item->row, item);
          g_signal_handlers_disconnect_by_data(item->cancel, item->download);
        }
        delete item;
      },
      static_cast<GConnectFlags>(0));
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace quillora::shell::gtk
