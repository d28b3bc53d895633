// WebViewHost: the WebView2 controller that fills one window's client area, from environment
// creation to closing; and WinPage, the bridge's view of it.
//
// Creation is asynchronous: start() asks the runtime for an environment, then a controller
// for the window; once both exist the host applies the settings, adds the document scripts,
// hooks the bridge's transports and navigates. A failure on the way is reported through
// `failed` (the window then ends start-up).
//
// When the runtime reports a failed process: a page whose renderer exited or hangs is loaded
// again; when the browser process itself ended, the web view is created anew, with the same
// profile, scripts and start address, and a failure to do so is reported through `lost`.
// Internal to src/shell/win. REQUIRES: main thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/win/com.h"
#include "shell/win/runtime_win.h"
#include "shell/win/scheme_win.h"
#include "shell/win/webview2_api.h"

namespace quillora::shell::win {

class WinPage final : public bridge::PageConnection {
 public:
  explicit WinPage(std::string label) : label_(std::move(label)) {}
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return !closed_; }
  void evaluate_script(const std::string& script) override;
  std::uint64_t document() const override { return document_; }
  void document_replaced() { ++document_; }

  void attach(ComPtr<wv2::ICoreWebView2> webview) {
    webview_ = std::move(webview);
    closed_ = false;
  }
  void detach() {
    closed_ = true;
    webview_.reset();
  }

 private:
  std::string label_;
  bool closed_ = false;
  std::uint64_t document_ = 0;
  ComPtr<wv2::ICoreWebView2> webview_;
};

struct WebViewSetup {
  HWND parent = nullptr;
  std::string start_address;
  std::optional<std::string> profile_folder;
  std::string engine_flags;
  std::vector<std::string> document_scripts;
  bool zoom_keys = false;
  bool native_drops = true;  // the window takes file drops; the web view must not
  bool focused = true;
  UiThread ui;
};

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
 public:
  struct Hooks {
    std::function<void(const std::string& error)> failed;
    // The browser process ended and the web view could not be created again.
    std::function<void(const std::string& error)> lost;
    std::function<void()> ready;  // the controller exists and the start address is loading
    std::function<void()> document_changed;
  };

  WebViewHost(WebViewSetup setup, std::shared_ptr<WinPage> page, WindowEvents* events, Hooks hooks);
  ~WebViewHost();

  Result<void> start(const RuntimeLocation& runtime);
  void fit(const RECT& client);
  void parent_moved();
  void focus();
  // Closes the controller; later runtime callbacks find the host closed and do nothing.
  void close();

  RECT bounds() const { return bounds_; }
  wv2::ICoreWebView2* webview() const { return webview_.get(); }
  wv2::ICoreWebView2Environment* environment() const { return environment_.get(); }
  const UiThread& ui_thread() const { return setup_.ui; }
  // Keeps a bridge request that is deliberately never answered until the host closes.
  void park(std::shared_ptr<ParkedRequest> request);

 private:
  void on_environment(Result<ComPtr<wv2::ICoreWebView2Environment>> environment);
  void on_controller(HRESULT result, wv2::ICoreWebView2Controller* controller);
  void on_process_failed(wv2::ProcessFailedKind kind);
  void recreate();
  void apply_settings();
  Result<void> hook_events();
  void add_scripts_then_navigate();
  void fail(const std::string& error);

  WebViewSetup setup_;
  std::shared_ptr<WinPage> page_;
  WindowEvents* events_;
  Hooks hooks_;
  bool closed_ = false;
  bool recreating_ = false;  // the browser process ended; the web view is being created again
  RuntimeLocation runtime_;
  RECT bounds_{};
  ComPtr<wv2::ICoreWebView2Environment> environment_;
  ComPtr<wv2::ICoreWebView2Controller> controller_;
  ComPtr<wv2::ICoreWebView2> webview_;
  ParkedRequests parked_;
};

}  // namespace quillora::shell::win
