#include <windows.h>
// windows.h first: the shell's headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/folders.h"
#include "platform/text.h"

namespace quillora::platform {
namespace {

std::optional<std::string> shell_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path != nullptr && *path != L'\0') folder = to_utf8(path);
  // The shell allocates the path even when it fails.
  CoTaskMemFree(path);
  return folder;
}

// A path the system writes into a caller's buffer, growing the buffer until it fits.
template <typename Fill>
std::optional<std::wstring> filled(Fill fill) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> without_trailing_separator(std::optional<std::wstring> path) {
  if (!path || path->empty()) return std::nullopt;
  // "C:\" keeps its separator: without it, it would name the current folder of drive C.
  while (path->size() > 3 && (path->back() == L'\\' || path->back() == L'/')) path->pop_back();
  return to_utf8(*path);
}

std::optional<std::string> executable_folder() {
  auto module = filled([](wchar_t* out, DWORD size) {
    DWORD length = GetModuleFileNameW(nullptr, out, size);
    // A full buffer means the name was cut short; ask again with a larger one.
    return length == size ? size : length;
  });
  if (!module) return std::nullopt;
  auto slash = module->find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  module->resize(slash == 2 ? 3 : slash);  // "C:\app.exe" lives in "C:\"
  return to_utf8(*module);
}

}  // namespace

const char kPathSeparator = '\\';

std::optional<std::string> local_data_folder() { return shell_folder(FOLDERID_LocalAppData); }

std::optional<std::string> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kHome:
      return shell_folder(FOLDERID_Profile);
    case KnownFolder::kData:
    case KnownFolder::kConfig:
      return shell_folder(FOLDERID_RoamingAppData);
    case KnownFolder::kLocalData:
    case KnownFolder::kCache:
      return shell_folder(FOLDERID_LocalAppData);
    case KnownFolder::kDesktop:
      return shell_folder(FOLDERID_Desktop);
    case KnownFolder::kDocuments:
      return shell_folder(FOLDERID_Documents);
    case KnownFolder::kDownloads:
      return shell_folder(FOLDERID_Downloads);
    case KnownFolder::kPictures:
      return shell_folder(FOLDERID_Pictures);
    case KnownFolder::kMusic:
      return shell_folder(FOLDERID_Music);
    case KnownFolder::kVideos:
      return shell_folder(FOLDERID_Videos);
    case KnownFolder::kPublic:
      return shell_folder(FOLDERID_Public);
    case KnownFolder::kTemplates:
      return shell_folder(FOLDERID_Templates);
    case KnownFolder::kTemp:
      return without_trailing_separator(
          filled([](wchar_t* out, DWORD size) { return GetTempPathW(size, out); }));
    case KnownFolder::kExecutable:
      return executable_folder();
  }
  return std::nullopt;
}

std::optional<std::string> current_folder() {
  return without_trailing_separator(
      filled([](wchar_t* out, DWORD size) { return GetCurrentDirectoryW(size, out); }));
}

}  // namespace quillora::platform
