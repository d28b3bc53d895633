; The Windows setup program: installs Quillora.exe per user (default, no administrator
; rights) or for all users (/ALLUSERS or the wizard's page), with a Start-menu shortcut, an
; optional desktop shortcut and an uninstaller registered in the system's list of programs.
; Before any file is copied it makes sure the Microsoft Edge WebView2 Runtime is installed:
; when it is not, it downloads Microsoft's bootstrapper and runs it silently.
;
; Built by the Windows build (cmake/packaging.cmake) as
;   makensis -DSETTINGS=<build>/packaging/setup_settings.nsh packaging/windows/setup.nsi
;
; Exit status: 0 installed; 1 cancelled by the user; 2 stopped by setup (the runtime could not
; be installed, or Quillora is running). In silent mode (/S) the reason for 2 is written to
; standard error.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "${SETTINGS}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

!define PROGRAM_EXE "${PRODUCT_NAME}.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Where an installed evergreen WebView2 Runtime records its version (value "pv"), read through
; the 32-bit view of HKLM, then HKCU; no value or "0.0.0.0" means it is not installed.
!define WEBVIEW2_CLIENT_KEY "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define STOPPED_BY_SETUP 2

; The setup program's own version resource: the same fields as Quillora.exe's, which has no
; copyright entry.
!pragma warning disable 9100
VIProductVersion "${PRODUCT_VERSION_NUMBER}"
VIFileVersion "${PRODUCT_VERSION_NUMBER}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${PRODUCT_VERSION}"

; Per user unless asked otherwise; an earlier installation's mode and folder are kept, so
; installing again upgrades in place.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT_NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
; The uninstaller finds its mode from where it is registered (un.onInit).
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_EXE}"
!insertmacro MUI_PAGE_FINISH

Var ProfileFolder
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT_NAME} has been removed from your computer.$\r$\n$\r$\nYour ${PRODUCT_NAME} profile (sign-in, cookies and cached pages) is kept in $ProfileFolder. Delete that folder yourself if you no longer need it."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

LangString DESC_Program ${LANG_ENGLISH} "${PRODUCT_NAME} and its Start-menu shortcut."
LangString DESC_Desktop ${LANG_ENGLISH} "A shortcut to ${PRODUCT_NAME} on the desktop."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

; Writes the text on the stack, and a line end, to standard error (where a silent run reports
; why it stopped; the handle is empty when nothing receives it).
!macro WRITE_STANDARD_ERROR_FUNCTION PREFIX
Function ${PREFIX}WriteStandardError
  Exch $0
  Push $1
  Push $2
  StrCpy $0 "$0$\r$\n"
  StrLen $2 $0
  System::Call 'kernel32::GetStdHandle(i -12) p.r1'
  ${If} $1 != 0
    System::Call 'kernel32::WriteFile(p r1, m r0, i r2, *i .r2, p 0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro WRITE_STANDARD_ERROR_FUNCTION ""
!insertmacro WRITE_STANDARD_ERROR_FUNCTION "un."

; Stops setup with the reason on the stack: shown in the details, written to standard error
; in silent mode, exit status 2. Nothing is left half done: it is called before any change.
!macro STOP_FUNCTION PREFIX
Function ${PREFIX}Stop
  Exch $0
  DetailPrint "$0"
  ${If} ${Silent}
    Push $0
    Call ${PREFIX}WriteStandardError
  ${EndIf}
  SetErrorLevel ${STOPPED_BY_SETUP}
  Abort "$0"
FunctionEnd
!macroend
!insertmacro STOP_FUNCTION ""
!insertmacro STOP_FUNCTION "un."

; A running program cannot be replaced or removed: its file cannot be opened for writing.
!macro ENSURE_PROGRAM_CLOSED_FUNCTION PREFIX
Function ${PREFIX}EnsureProgramClosed
  ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM_EXE}"
    Return
  ${EndIf}
  try_again:
  ClearErrors
  FileOpen $0 "$INSTDIR\${PROGRAM_EXE}" a
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} is running. Close ${PRODUCT_NAME}, then select Retry to continue, or select Cancel to stop." /SD IDCANCEL IDRETRY try_again
    Push "${PRODUCT_NAME} is running. Close it and run setup again."
    Call ${PREFIX}Stop
  ${EndIf}
  FileClose $0
FunctionEnd
!macroend
!insertmacro ENSURE_PROGRAM_CLOSED_FUNCTION ""
!insertmacro ENSURE_PROGRAM_CLOSED_FUNCTION "un."

; $0: the installed WebView2 Runtime's version, or "" when none is installed.
Function WebView2RuntimeVersion
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_CLIENT_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_CLIENT_KEY}" "pv"
  ${EndIf}
  SetRegView default
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

; Downloads the address $R0 into the file $R1 with the system's internet functions (its proxy
; settings and certificates), showing the progress on the status line. $R9: "" when done,
; otherwise what went wrong, in plain words.
Function DownloadFile
  StrCpy $R9 ""
  System::Call 'wininet::InternetOpenW(w "${PRODUCT_NAME} setup", i 0, p 0, p 0, i 0) p.r6 ?e'
  Pop $8
  ${If} $6 == 0
    StrCpy $R9 "The internet functions of Windows could not be used (error $8)."
    Return
  ${EndIf}
  ; INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE: always the server's current file.
  System::Call 'wininet::InternetOpenUrlW(p r6, w R0, p 0, i 0, i 0x84000000, p 0) p.r7 ?e'
  Pop $8
  ${If} $7 == 0
    StrCpy $R9 "No connection to $R0 could be made (error $8)."
    Goto close_session
  ${EndIf}
  ; HTTP_QUERY_STATUS_CODE and HTTP_QUERY_CONTENT_LENGTH, as numbers.
  StrCpy $2 0
  System::Call 'wininet::HttpQueryInfoW(p r7, i 0x20000013, *i .r2, *i 4, p 0)'
  ${If} $2 != 200
    StrCpy $R9 "The server at $R0 answered with status $2."
    Goto close_request
  ${EndIf}
  StrCpy $4 0
  System::Call 'wininet::HttpQueryInfoW(p r7, i 0x20000005, *i .r4, *i 4, p 0)'
  IntOp $4 $4 / 1024

  ClearErrors
  FileOpen $5 "$R1" w
  ${If} ${Errors}
    StrCpy $R9 "The file $R1 could not be written."
    Goto close_request
  ${EndIf}
  System::Alloc 65536
  Pop $9
  StrCpy $0 0
  SetDetailsPrint textonly
  read_more:
    System::Call 'wininet::InternetReadFile(p r7, p r9, i 65536, *i .r1) i.r3 ?e'
    Pop $8
    ${If} $3 == 0
      StrCpy $R9 "The download from $R0 broke off after $0 bytes (error $8)."
      Goto close_file
    ${EndIf}
    ${If} $1 == 0
      Goto close_file
    ${EndIf}
    System::Call 'kernel32::WriteFile(p r5, p r9, i r1, *i .r2, p 0) i.r3'
    ${If} $3 == 0
      StrCpy $R9 "The file $R1 could not be written."
      Goto close_file
    ${EndIf}
    IntOp $0 $0 + $1
    IntOp $2 $0 / 1024
    ${If} $4 > 0
      DetailPrint "Downloading the Microsoft Edge WebView2 Runtime setup: $2 of $4 KB"
    ${Else}
      DetailPrint "Downloading the Microsoft Edge WebView2 Runtime setup: $2 KB"
    ${EndIf}
    Goto read_more
  close_file:
  SetDetailsPrint both
  System::Free $9
  FileClose $5
  close_request:
  System::Call 'wininet::InternetCloseHandle(p r7)'
  close_session:
  System::Call 'wininet::InternetCloseHandle(p r6)'
FunctionEnd

; Makes sure the WebView2 Runtime is installed; stops setup when it cannot be, after the user
; had the choice to try again.
Function EnsureWebView2Runtime
  Call WebView2RuntimeVersion
  ${If} $0 != ""
    DetailPrint "The Microsoft Edge WebView2 Runtime $0 is installed."
    Return
  ${EndIf}
  InitPluginsDir
  StrCpy $R0 "${BOOTSTRAPPER_URL}"
  StrCpy $R1 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
  try_again:
  DetailPrint "Downloading the Microsoft Edge WebView2 Runtime setup from $R0"
  Call DownloadFile
  ${If} $R9 == ""
    DetailPrint "Installing the Microsoft Edge WebView2 Runtime"
    ClearErrors
    ExecWait '"$R1" /silent /install' $0
    ${If} ${Errors}
      StrCpy $R9 "The Microsoft Edge WebView2 Runtime setup could not be started."
    ${ElseIf} $0 != 0
      StrCpy $R9 "The Microsoft Edge WebView2 Runtime setup ended with error code $0."
    ${Else}
      Call WebView2RuntimeVersion
      ${If} $0 == ""
        StrCpy $R9 "The Microsoft Edge WebView2 Runtime setup ended, but the runtime is still not installed."
      ${EndIf}
    ${EndIf}
    Delete "$R1"
  ${EndIf}
  ${If} $R9 != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which could not be installed.$\r$\n$\r$\n$R9$\r$\n$\r$\nCheck the internet connection, then select Retry, or select Cancel to stop without installing ${PRODUCT_NAME}." /SD IDCANCEL IDRETRY try_again
    Push "${PRODUCT_NAME} was not installed: it needs the Microsoft Edge WebView2 Runtime, which could not be installed. $R9"
    Call Stop
  ${EndIf}
  DetailPrint "The Microsoft Edge WebView2 Runtime $0 is installed."
FunctionEnd

; Checks first, changes after: a failed check leaves the computer as it was.
Section "-Checks"
  Call EnsureProgramClosed
  Call EnsureWebView2Runtime
SectionEnd

Section "${PRODUCT_NAME}" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_EXE}" "${PROGRAM_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}"
  ; An upgrade without the desktop shortcut removes the one an earlier installation made.
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"

  ; The entry in the system's list of programs (SHCTX: HKLM for all users, else HKCU).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Desktop shortcut" SectionDesktop
  CreateShortcut "$DESKTOP\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} $(DESC_Program)
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} $(DESC_Desktop)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  ; The profile folder is the user's own, whichever mode Quillora was installed in.
  SetShellVarContext current
  StrCpy $ProfileFolder "$LOCALAPPDATA\${IDENTIFIER}"
  ; A per-machine installation is registered under HKLM with this folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${EndIf}
FunctionEnd

; Removes what setup made, and only that. The web view's profile folder is never touched.
Section "Uninstall"
  Call un.EnsureProgramClosed
  Delete "$INSTDIR\${PROGRAM_EXE}"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
SectionEnd
