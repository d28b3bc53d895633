#include "shell/win/drop_win.h"

// windows.h first: the OLE and shell headers rely on its types.
#include <ole2.h>
#include <shellapi.h>

#include "platform/text.h"
#include "shell/win/com.h"

namespace quillora::shell::win {

DWORD drop_effect(bool dragging_files, DWORD allowed) {
  return dragging_files && (allowed & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

class DropTarget final : public ComObject<IDropTarget> {
 public:
  DropTarget(HWND window, std::function<void(const DragEvent&)> report)
      : ComObject(IID_IDropTarget), window_(window), report_(std::move(report)) {}

  void disconnect() { report_ = nullptr; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                      DWORD* effect) override {
    std::vector<std::string> paths = dropped_files(data);
    dragging_files_ = !paths.empty();
    if (dragging_files_) send(DragKind::kEnter, std::move(paths), point);
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (dragging_files_) send(DragKind::kOver, {}, point);
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (dragging_files_) send(DragKind::kLeave, {}, std::nullopt);
    dragging_files_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    std::vector<std::string> paths = dropped_files(data);
    dragging_files_ = !paths.empty();
    if (dragging_files_) send(DragKind::kDrop, std::move(paths), point);
    // The source learns from this answer what the drop took (a copy), so it is made while the
    // files are still known; the drag is over after it.
    HRESULT answered = answer(effect);
    dragging_files_ = false;
    return answered;
  }

 private:
  // Only files are taken; anything else dragged over the window is refused. On entry the
  // system passes the effects the source allows in `effect`, and the answer replaces them.
  HRESULT answer(DWORD* effect) const {
    if (effect != nullptr) *effect = drop_effect(dragging_files_, *effect);
    return S_OK;
  }

  static std::vector<std::string> dropped_files(IDataObject* data) {
    std::vector<std::string> paths;
    if (data == nullptr) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    if (drop != nullptr) {
      UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(platform::to_utf8(path));
      }
      GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return paths;
  }

  void send(DragKind kind, std::vector<std::string> paths, std::optional<POINTL> screen) {
    if (!report_) return;
    DragEvent event;
    event.kind = kind;
    event.paths = std::move(paths);
    if (screen) {
      POINT point{screen->x, screen->y};
      ScreenToClient(window_, &point);
      event.position = {point.x, point.y};
    }
    report_(event);
  }

  HWND window_;
  std::function<void(const DragEvent&)> report_;
  bool dragging_files_ = false;
};

DropRegistration::DropRegistration(HWND window, std::function<void(const DragEvent&)> report)
    : window_(window), target_(new DropTarget(window, std::move(report))) {
  take(window);
}

DropRegistration::~DropRegistration() {
  for (HWND window : registered_) RevokeDragDrop(window);
  target_->disconnect();
  target_->Release();
}

void DropRegistration::cover_children() {
  EnumChildWindows(
      window_,
      [](HWND child, LPARAM self) -> BOOL {
        reinterpret_cast<DropRegistration*>(self)->take(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
}

void DropRegistration::take(HWND window) {
  for (HWND known : registered_) {
    if (known == window) return;
  }
  // A window of this process that registered its own target gives it up; windows of other
  // processes refuse both calls and keep theirs.
  RevokeDragDrop(window);
  if (SUCCEEDED(RegisterDragDrop(window, target_))) registered_.push_back(window);
}

}  // namespace quillora::shell::win
