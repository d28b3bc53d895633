// Stands in for Microsoft's WebView2 bootstrapper when the setup program is tested under Wine.
//
// Appends its arguments (the command line after the program's name) as one line to the file
// that QUILLORA_STANDIN_RECORD names. Then, when QUILLORA_STANDIN_EXIT holds a status, it ends
// with that status and installs nothing; otherwise it registers a runtime version where an
// installed WebView2 Runtime records its version, and ends with 0.
//
// With QUILLORA_STANDIN_HOLD it plays a running program instead: it opens that file without
// sharing it, as the system holds a running program's file, creates the file "<file>.held",
// and keeps the file open until "<file>.release" exists.
//
// With QUILLORA_STANDIN_TRUST it adds the certificate in that file (DER) to the computer's
// trusted root certificates and ends with 0: the test's own signing certificate, with which it
// signs this stand-in, then checks out as a trusted signature does on Windows.
#include <windows.h>

#include <wincrypt.h>

#include <stdlib.h>
#include <string.h>

static const wchar_t kClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
static const wchar_t kVersion[] = L"144.0.3719.77";

// The command line after the program's name, which may be quoted.
static const wchar_t* arguments(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

static void record(const wchar_t* text) {
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"QUILLORA_STANDIN_RECORD", path, MAX_PATH) == 0) return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char utf8[4096];
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8 - 2, NULL, NULL);
  if (size > 0) {
    utf8[size - 1] = '\n';
    DWORD written = 0;
    WriteFile(file, utf8, (DWORD)size, &written, NULL);
  }
  CloseHandle(file);
}

static int hold(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 4;
  wchar_t marker[MAX_PATH + 16];
  lstrcpyW(marker, path);
  lstrcatW(marker, L".held");
  CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  lstrcpyW(marker, path);
  lstrcatW(marker, L".release");
  while (GetFileAttributesW(marker) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  CloseHandle(file);
  return 0;
}

static int trust(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 5;
  BYTE der[16384];
  DWORD size = 0;
  BOOL read = ReadFile(file, der, sizeof der, &size, NULL);
  CloseHandle(file);
  if (!read || size == 0 || size == sizeof der) return 5;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == NULL) return 6;
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, size,
                                                CERT_STORE_ADD_REPLACE_EXISTING, NULL);
  CertCloseStore(store, 0);
  return added ? 0 : 6;
}

int main(void) {
  wchar_t held[MAX_PATH];
  if (GetEnvironmentVariableW(L"QUILLORA_STANDIN_HOLD", held, MAX_PATH) > 0) return hold(held);
  wchar_t certificate[MAX_PATH];
  if (GetEnvironmentVariableW(L"QUILLORA_STANDIN_TRUST", certificate, MAX_PATH) > 0) {
    return trust(certificate);
  }

  record(arguments(GetCommandLineW()));

  char status[16];
  DWORD length = GetEnvironmentVariableA("QUILLORA_STANDIN_EXIT", status, sizeof status);
  if (length > 0 && length < sizeof status) return atoi(status);

  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, NULL, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                      NULL, &key, NULL) != ERROR_SUCCESS) {
    return 3;
  }
  LONG done = RegSetValueExW(key, L"pv", 0, REG_SZ, (const BYTE*)kVersion, sizeof kVersion);
  RegCloseKey(key);
  return done == ERROR_SUCCESS ? 0 : 3;
}
