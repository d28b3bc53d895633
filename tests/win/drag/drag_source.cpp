// A drag source for the Wine runs of Quillora.exe: a small window that, when the left button
// is pressed on it, starts an OLE drag (DoDragDrop) of a file list or of text, offering the
// effects named on the command line. The run then moves the pointer over Quillora's window and
// releases the button; the system's drag loop finds Quillora's drop target (in another
// process) under the pointer and calls it. What the source was told comes out on standard
// output as one JSON line: the drag's result, the final effect, and each effect the target
// answered while the pointer moved (GiveFeedback).
//
//   quillora_drag_source.exe X Y EFFECTS DATA
//     X, Y     where the source's 100 by 100 window goes (screen pixels)
//     EFFECTS  the allowed effects as a DROPEFFECT number (1 copy, 2 move, 4 link)
//     DATA     "files" (CF_HDROP with kFiles) or "text" (CF_UNICODETEXT only)
//
// It prints "ready" once its window is shown, and ends by itself with status 3 when no drag
// came within a minute.
#include <windows.h>
// windows.h first: the OLE and shell headers rely on its types.
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/win/com.h"

namespace {

using quillora::shell::win::ComObject;

// The dragged files: a plain name and one with letters outside ASCII (two bytes and three
// bytes in UTF-8), which the page must receive intact.
const wchar_t* const kFiles[] = {
    L"C:\\Quillora drop\\plain.txt",
    L"C:\\Quillora drop\\Zo\u00eb \u6771\u4eac.txt",
};

HGLOBAL file_list() {
  // DROPFILES, then each path and its terminator, then one more terminator.
  std::size_t chars = 1;
  for (const wchar_t* file : kFiles) chars += std::wcslen(file) + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
  for (const wchar_t* file : kFiles) {
    std::wcscpy(names, file);
    names += std::wcslen(file) + 1;
  }
  *names = L'\0';
  GlobalUnlock(memory);
  return memory;
}

HGLOBAL text() {
  const wchar_t kText[] = L"not a file";
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(kText));
  std::memcpy(GlobalLock(memory), kText, sizeof(kText));
  GlobalUnlock(memory);
  return memory;
}

class Data final : public ComObject<IDataObject> {
 public:
  explicit Data(bool files)
      : ComObject(IID_IDataObject),
        format_{static_cast<CLIPFORMAT>(files ? CF_HDROP : CF_UNICODETEXT), nullptr,
                DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
        files_(files) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (HRESULT ok = QueryGetData(format); ok != S_OK) return ok;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = files_ ? file_list() : text();
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (format->cfFormat != format_.cfFormat) return DV_E_FORMATETC;
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return SHCreateStdEnumFmtEtc(1, &format_, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  FORMATETC format_;
  bool files_;
};

class Source final : public ComObject<IDropSource> {
 public:
  Source() : ComObject(IID_IDropSource) {}
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) != 0 ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (feedback.empty() || feedback.back() != effect) feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  // The effects the target answered, in order, each change once.
  std::vector<DWORD> feedback;
};

DWORD allowed_effects = DROPEFFECT_COPY;
bool drag_files = true;

void drag() {
  auto* data = new Data(drag_files);
  auto* source = new Source;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT result = DoDragDrop(data, source, allowed_effects, &effect);
  const char* name = result == DRAGDROP_S_DROP     ? "drop"
                     : result == DRAGDROP_S_CANCEL ? "cancel"
                                                   : "error";
  std::string feedback;
  for (DWORD each : source->feedback) {
    feedback += (feedback.empty() ? "" : ",") + std::to_string(each);
  }
  std::printf("{\"result\":\"%s\",\"hresult\":\"0x%08lX\",\"effect\":%lu,\"feedback\":[%s]}\n",
              name, static_cast<unsigned long>(result), static_cast<unsigned long>(effect),
              feedback.c_str());
  std::fflush(stdout);
  source->Release();
  data->Release();
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_LBUTTONDOWN:
      drag();
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: quillora_drag_source X Y EFFECTS files|text\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  allowed_effects = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  drag_files = std::strcmp(argv[4], "files") == 0;
  if (FAILED(OleInitialize(nullptr))) return 4;

  WNDCLASSW kind{};
  kind.lpfnWndProc = procedure;
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
  kind.lpszClassName = L"QuilloraDragSource";
  RegisterClassW(&kind);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kind.lpszClassName, L"Quillora drag source",
                                WS_POPUP | WS_VISIBLE, x, y, 100, 100, nullptr, nullptr,
                                kind.hInstance, nullptr);
  if (window == nullptr) return 5;
  UpdateWindow(window);
  SetTimer(window, 1, 60000, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);

  MSG message;
  int status = 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  status = static_cast<int>(message.wParam);
  DestroyWindow(window);
  OleUninitialize();
  return status;
}
