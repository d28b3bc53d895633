/*
 * Names interfaces by IID, checks that a program's handler answers for the interface it was passed
 * as, and copies text into COM memory.
 */
#include "object.h"

#include <objbase.h>

#include <cstring>

namespace standin {

std::string interface_name(REFIID iid) {
  if (IsEqualIID(iid, IID_IUnknown)) return "IUnknown";
  for (unsigned i = 0; i < wv2::kInterfaceCount; ++i) {
    if (IsEqualIID(iid, wv2::kInterfaces[i].iid)) return wv2::kInterfaces[i].name;
  }
  // An IID outside the table is still recorded, as bare hex without braces.
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6],
                iid.Data4[7]);
  return text;
}

bool answers_for(IUnknown* handler, REFIID iid, std::string_view call) {
  void* typed = nullptr;
  if (handler != nullptr && SUCCEEDED(handler->QueryInterface(iid, &typed)) && typed != nullptr) {
    // The successful query added a reference; releasing it leaves the handler's count unchanged.
    static_cast<IUnknown*>(typed)->Release();
    return true;
  }
  record_fault("the handler does not answer for " + interface_name(iid), "program", call);
  return false;
}

HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  // One unit more for the NUL: two characters take 6 bytes with a 2-byte wchar_t.
  std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*value, text.c_str(), bytes);
  return S_OK;
}

}  // namespace standin
