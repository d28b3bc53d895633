#include <windows.h>
// windows.h first: the shell's headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/folders.h"
#include "platform/text.h"

namespace quillora::platform {

std::optional<std::string> local_data_folder() {
  wchar_t* path = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path != nullptr && *path != L'\0') folder = to_utf8(path);
  // The shell allocates the path even when it fails.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace quillora::platform
