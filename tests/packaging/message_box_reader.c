// Starts a program the way the Start menu does, with no console and no standard handles (or,
// with --with-standard-handles, with this program's), and reports on its standard output what
// the user would see of it: each message box it shows ("title: ..." and "text: ..." lines,
// UTF-8), which it then closes with OK, and at the end "status: <exit status>". Used by the
// setup program's test to run the installed Quillora.exe.
//
//   message_box_reader.exe [--with-standard-handles] <program>
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>

static DWORD child_process_id;
static HWND found_box;

static BOOL CALLBACK find_box(HWND window, LPARAM unused) {
  (void)unused;
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  wchar_t class_name[16];
  // A message box: a visible dialog with the text control (id 0xFFFF) that has its text.
  if (process_id == child_process_id && IsWindowVisible(window) &&
      GetClassNameW(window, class_name, 16) > 0 && lstrcmpW(class_name, L"#32770") == 0 &&
      GetWindowTextLengthW(GetDlgItem(window, 0xFFFF)) > 0) {
    found_box = window;
    return FALSE;
  }
  return TRUE;
}

static void print_utf8(const char* label, const wchar_t* text) {
  char utf8[8192];
  if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) == 0) utf8[0] = 0;
  printf("%s: %s\n", label, utf8);
  fflush(stdout);
}

int main(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  BOOL with_handles = argc == 3 && lstrcmpW(argv[1], L"--with-standard-handles") == 0;
  if (argv == NULL || (argc != 2 && !with_handles)) {
    fprintf(stderr, "usage: message_box_reader [--with-standard-handles] <program>\n");
    return 2;
  }
  const wchar_t* program = argv[argc - 1];
  wchar_t command[MAX_PATH + 3];
  wsprintfW(command, L"\"%s\"", program);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  // Without handles all three are NULL, as for a program Explorer starts; with them, the
  // program writes to this one's standard output and error, as from a console.
  startup.dwFlags = STARTF_USESTDHANDLES;
  if (with_handles) {
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process;
  if (!CreateProcessW(program, command, NULL, NULL, with_handles, DETACHED_PROCESS, NULL, NULL,
                      &startup, &process)) {
    fprintf(stderr, "the program could not be started (error %lu)\n", GetLastError());
    return 2;
  }
  child_process_id = process.dwProcessId;
  for (;;) {
    found_box = NULL;
    EnumWindows(find_box, 0);
    if (found_box != NULL) {
      wchar_t text[4096];
      GetWindowTextW(found_box, text, 4096);
      print_utf8("title", text);
      if (GetDlgItemTextW(found_box, 0xFFFF, text, 4096) == 0) text[0] = 0;
      print_utf8("text", text);
      PostMessageW(found_box, WM_COMMAND, IDOK, 0);
      while (IsWindow(found_box) && WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
      }
    }
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  printf("status: %lu\n", status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
