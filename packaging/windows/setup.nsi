; The Windows setup program: installs Quillora.exe per user (default, no administrator
; rights) or for all users (/ALLUSERS or the wizard's page), with a Start-menu shortcut, an
; optional desktop shortcut and an uninstaller registered in the system's list of programs.
; Before any file is copied it makes sure the Microsoft Edge WebView2 Runtime is installed:
; when it is not, it downloads Microsoft's bootstrapper and runs it silently.
;
; Built by the Windows build (cmake/packaging.cmake) as
;   makensis -DSETTINGS=<build>/packaging/setup_settings.nsh packaging/windows/setup.nsi
;
; Exit status: 0 installed; 1 cancelled by the user; 2 stopped by setup (Windows too old, a
; newer version installed, Quillora running, the runtime could not be installed, administrator
; rights refused). In silent mode (/S) the reason for 2 is written to standard error, and no
; message box is ever shown.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "${SETTINGS}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinVer.nsh
!include Sections.nsh
!include nsDialogs.nsh

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

!define PROGRAM_EXE "${PRODUCT_NAME}.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Where an installed evergreen WebView2 Runtime records its version (value "pv"), read through
; the 32-bit view of HKLM, then (per-user installs) HKCU; no value or "0.0.0.0" means it is not
; installed.
!define WEBVIEW2_CLIENT_KEY "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define STOPPED_BY_SETUP 2
; The first Windows with a system icu.dll, which Quillora.exe uses: Windows 10 version 1903.
!define FIRST_WINDOWS_BUILD 18362

; With a signing command, the setup program and the uninstaller it carries are both signed
; once made (the command gets the file's path as its last argument).
!if "${SIGN_COMMAND}" != ""
  !finalize '${SIGN_COMMAND} "%1"' = 0
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif

; The setup program's own version resource: the same fields as Quillora.exe's, which has no
; copyright entry.
!pragma warning disable 9100
VIProductVersion "${PRODUCT_VERSION_NUMBER}"
VIFileVersion "${PRODUCT_VERSION_NUMBER}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${PRODUCT_VERSION}"

; Per user unless asked otherwise, with the rights of the user who runs it: the setup program
; and its uninstaller ask for administrator rights (starting themselves again elevated) only for
; an installation for all users (/ALLUSERS, the wizard's choice, or one already installed so).
RequestExecutionLevel user

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
Page custom InstallModePage InstallModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgramUnelevated
!insertmacro MUI_PAGE_FINISH

Var ProfileFolder
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT_NAME} has been removed from your computer.$\r$\n$\r$\nYour ${PRODUCT_NAME} profile (sign-in, cookies and cached pages) is kept in $ProfileFolder. Delete that folder yourself if you no longer need it."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

LangString DESC_Program ${LANG_ENGLISH} "${PRODUCT_NAME} and its Start-menu shortcut."
LangString DESC_Desktop ${LANG_ENGLISH} "A shortcut to ${PRODUCT_NAME} on the desktop."

; The chosen installation: for all users ("1") or the current user ("0"); the folder and
; version of an earlier installation in that mode ("" when there is none); whether the mode and
; the folder came from the command line.
Var AllUsers
Var InstalledFolder
Var InstalledVersion
Var ModeFromCommandLine
Var FolderFromCommandLine
Var ModePageAllUsers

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

; Stops before any page is shown, with the reason on the stack: in a message box, or on
; standard error in silent mode (which never shows a message box); exit status 2.
!macro STOP_AT_START_FUNCTION PREFIX
Function ${PREFIX}StopAtStart
  Exch $0
  ${If} ${Silent}
    Push $0
    Call ${PREFIX}WriteStandardError
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$0"
  ${EndIf}
  SetErrorLevel ${STOPPED_BY_SETUP}
  Quit
FunctionEnd
!macroend
!insertmacro STOP_AT_START_FUNCTION ""
!insertmacro STOP_AT_START_FUNCTION "un."

; Starts this program again with administrator rights (the system asks the user for them), with
; "/ELEVATED" and the arguments $1, waits for it and ends with its exit status. When it cannot
; be started (the user declined, or gave no administrator's password), returns with the
; system's error number in $0.
!macro RUN_ELEVATED_FUNCTION PREFIX
Function ${PREFIX}RunElevated
  ; SHELLEXECUTEINFOW, 112 bytes: SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC, the verb "runas".
  System::Call '*(i 112, i 0x140, p $HWNDPARENT, w "runas", w "$EXEPATH", w "/ELEVATED $1", p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p.r2'
  System::Call 'shell32::ShellExecuteExW(p r2) i.r3 ?e'
  Pop $0
  ${If} $3 == 0
    System::Free $2
    Return
  ${EndIf}
  System::Call '*$2(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r4)'
  System::Free $2
  System::Call 'kernel32::WaitForSingleObject(p r4, i -1)'
  System::Call 'kernel32::GetExitCodeProcess(p r4, *i .r5)'
  System::Call 'kernel32::CloseHandle(p r4)'
  SetErrorLevel $5
  Quit
FunctionEnd
!macroend
!insertmacro RUN_ELEVATED_FUNCTION ""
!insertmacro RUN_ELEVATED_FUNCTION "un."

; Pushes "1" when this process has administrator rights (elevated, or an administrator
; without User Account Control), else "0".
!macro HAS_ADMINISTRATOR_RIGHTS_FUNCTION PREFIX
Function ${PREFIX}HasAdministratorRights
  UserInfo::GetAccountType
  Exch $0
  ${If} $0 == "Admin"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd
!macroend
!insertmacro HAS_ADMINISTRATOR_RIGHTS_FUNCTION ""
!insertmacro HAS_ADMINISTRATOR_RIGHTS_FUNCTION "un."

; A running program cannot be replaced or removed: its file cannot be opened for writing.
; The folder to look in is on the stack.
!macro ENSURE_PROGRAM_CLOSED_FUNCTION PREFIX
Function ${PREFIX}EnsureProgramClosed
  Exch $1
  Push $0
  ${If} ${FileExists} "$1\${PROGRAM_EXE}"
    try_again:
    ClearErrors
    FileOpen $0 "$1\${PROGRAM_EXE}" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} is running. Close ${PRODUCT_NAME}, then select Retry to continue, or select Cancel to stop." /SD IDCANCEL IDRETRY try_again
      Push "${PRODUCT_NAME} is running. Close it and run setup again."
      Call ${PREFIX}Stop
    ${EndIf}
    FileClose $0
  ${EndIf}
  Pop $0
  Pop $1
FunctionEnd
!macroend
!insertmacro ENSURE_PROGRAM_CLOSED_FUNCTION ""
!insertmacro ENSURE_PROGRAM_CLOSED_FUNCTION "un."

; $0: the installed WebView2 Runtime's version, or "" when none is installed. An installation
; for all users counts only a runtime installed for all users (HKLM): one registered for the
; current user alone (HKCU) is missing for every other user.
Function WebView2RuntimeVersion
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_CLIENT_KEY}" "pv"
  ${If} $AllUsers != 1
    ${If} $0 == ""
    ${OrIf} $0 == "0.0.0.0"
      ReadRegStr $0 HKCU "${WEBVIEW2_CLIENT_KEY}" "pv"
    ${EndIf}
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

; Checks the Authenticode signature of the downloaded file $R1 before it is run: valid and
; trusted by Windows (WinVerifyTrust, as Windows checks a program it is asked to trust), and
; made by BOOTSTRAPPER_SIGNER (the simple name of the signing certificate's subject). $R9: ""
; when it checks out, otherwise why not.
Function VerifyBootstrapperSignature
  StrCpy $R9 ""
  ; WINTRUST_FILE_INFO (32 bytes) and WINTRUST_DATA (88 bytes): no user interface, no
  ; revocation check, a file, no state kept.
  System::Call '*(i 32, i 0, w R1, p 0, p 0) p.r1'
  System::Call '*(i 88, i 0, p 0, p 0, i 2, i 0, i 1, i 0, p r1, i 0, i 0, p 0, p 0, i 0, i 0, p 0) p.r2'
  ; WINTRUST_ACTION_GENERIC_VERIFY_V2: the Authenticode policy.
  System::Call 'wintrust::WinVerifyTrust(p 0, g "{00AAC56B-CD44-11d0-8CC2-00C04FC295EE}", p r2) i.r3'
  System::Free $2
  System::Free $1
  ${If} $3 != 0
    IntFmt $3 "0x%08X" $3
    ; TRUST_E_NOSIGNATURE, TRUST_E_SUBJECT_FORM_UNKNOWN: no signature at all.
    ${If} $3 == "0x800B0100"
    ${OrIf} $3 == "0x800B0003"
      StrCpy $R9 "The downloaded Microsoft Edge WebView2 Runtime setup is not signed, so it was not run."
    ${Else}
      StrCpy $R9 "The signature of the downloaded Microsoft Edge WebView2 Runtime setup is not valid (error $3), so it was not run."
    ${EndIf}
    Return
  ${EndIf}

  ; The signer: the certificate of the first signer in the file's signature.
  StrCpy $7 ""
  ; CERT_QUERY_OBJECT_FILE, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY.
  System::Call 'crypt32::CryptQueryObject(i 1, w R1, i 0x400, i 2, i 0, *i .r1, *i .r2, *i .r3, *p .r4, *p .r5, p 0) i.r0'
  ${If} $0 != 0
    ; CMSG_SIGNER_INFO_PARAM: its size, then the structure.
    System::Call 'crypt32::CryptMsgGetParam(p r5, i 6, i 0, p 0, *i .r6) i.r0'
    ${If} $0 != 0
      System::Alloc $6
      Pop $8
      System::Call 'crypt32::CryptMsgGetParam(p r5, i 6, i 0, p r8, *i r6) i.r0'
      ${If} $0 != 0
        ; CERT_INFO (208 bytes) with the signer's issuer (offset 48) and serial number (offset
        ; 8), read from CMSG_SIGNER_INFO (issuer at 8, serial number at 24).
        System::Call '*$8(i, i, i .r1, i, p .r2, i .r3, i, p .r6)'
        System::Call '*(i 0, i 0, i r3, i 0, p r6, p 0, i 0, i 0, p 0, i r1, i 0, p r2, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0, p 0) p.r9'
        ; X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, CERT_FIND_SUBJECT_CERT.
        System::Call 'crypt32::CertFindCertificateInStore(p r4, i 0x10001, i 0, i 0xB0000, p r9, p 0) p.r0'
        ${If} $0 != 0
          ; CERT_NAME_SIMPLE_DISPLAY_TYPE.
          System::Call 'crypt32::CertGetNameStringW(p r0, i 4, i 0, p 0, w .r7, i ${NSIS_MAX_STRLEN})'
          System::Call 'crypt32::CertFreeCertificateContext(p r0)'
        ${EndIf}
        System::Free $9
      ${EndIf}
      System::Free $8
    ${EndIf}
    System::Call 'crypt32::CryptMsgClose(p r5)'
    System::Call 'crypt32::CertCloseStore(p r4, i 0)'
  ${EndIf}
  ${If} $7 S!= "${BOOTSTRAPPER_SIGNER}"
    StrCpy $R9 'The downloaded Microsoft Edge WebView2 Runtime setup is signed by "$7", not by "${BOOTSTRAPPER_SIGNER}", so it was not run.'
  ${EndIf}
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
    Call VerifyBootstrapperSignature
  ${EndIf}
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
  ${EndIf}
  Delete "$R1"
  ${If} $R9 != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which could not be installed.$\r$\n$\r$\n$R9$\r$\n$\r$\nCheck the internet connection, then select Retry, or select Cancel to stop without installing ${PRODUCT_NAME}." /SD IDCANCEL IDRETRY try_again
    Push "${PRODUCT_NAME} was not installed: it needs the Microsoft Edge WebView2 Runtime, which could not be installed. $R9"
    Call Stop
  ${EndIf}
  DetailPrint "The Microsoft Edge WebView2 Runtime $0 is installed."
FunctionEnd

; Refuses to replace a newer installed version, unless /FORCE is on the command line.
Function EnsureNoDowngrade
  ${If} $InstalledVersion == ""
    Return
  ${EndIf}
  ${VersionCompare} "$InstalledVersion" "${PRODUCT_VERSION}" $0
  ${If} $0 != 1
    Return
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/FORCE" $2
  ${IfNot} ${Errors}
    DetailPrint "Replacing the newer ${PRODUCT_NAME} $InstalledVersion, as /FORCE asks."
    Return
  ${EndIf}
  StrCpy $0 "${PRODUCT_NAME} $InstalledVersion is installed, which is newer than ${PRODUCT_VERSION}. Setup did not replace it; run setup with /FORCE to install ${PRODUCT_VERSION} over it."
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  Push $0
  Call Stop
FunctionEnd

; Sets the Start-menu shortcut $0's AppUserModelID to the application identifier, the id
; Quillora.exe gives itself, so that the taskbar groups the program's windows under the
; shortcut (its pinned icon included). Through the shortcut's property store; a failure leaves
; the shortcut as it was.
Function SetShortcutAppUserModelId
  ; CLSID_ShellLink, IID_IShellLinkW; IID_IPersistFile; IID_IPropertyStore.
  System::Call 'ole32::CoCreateInstance(g "{00021401-0000-0000-C000-000000000046}", p 0, i 1, g "{000214F9-0000-0000-C000-000000000046}", *p .r1) i.r2'
  ${If} $2 != 0
    Return
  ${EndIf}
  System::Call '$1->0(g "{0000010b-0000-0000-C000-000000000046}", *p .r3) i.r2'
  ${If} $2 == 0
    ; IPersistFile::Load, STGM_READWRITE.
    System::Call '$3->5(w r0, i 2) i.r2'
    ${If} $2 == 0
      System::Call '$1->0(g "{886d8eeb-8cf2-4446-8d02-cdba1dbdcf99}", *p .r4) i.r2'
    ${EndIf}
    ${If} $2 == 0
      ; PKEY_AppUserModel_ID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5; a PROPVARIANT of VT_LPWSTR.
      System::Alloc 20
      Pop $5
      System::Call 'ole32::CLSIDFromString(w "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}", p r5)'
      IntPtrOp $6 $5 + 16
      System::Call '*$6(i 5)'
      System::Call '*(&i2 31, &i2 0, &i2 0, &i2 0, w "${IDENTIFIER}", p 0) p.r6'
      ; IPropertyStore::SetValue, ::Commit, ::Release.
      System::Call '$4->6(p r5, p r6) i.r2'
      ${If} $2 == 0
        System::Call '$4->7() i.r2'
      ${EndIf}
      System::Call '$4->2()'
      System::Free $6
      System::Free $5
      ${If} $2 == 0
        ; IPersistFile::Save into the file it was loaded from.
        System::Call '$3->6(p 0, i 1) i.r2'
      ${EndIf}
    ${EndIf}
    System::Call '$3->2()'
  ${EndIf}
  System::Call '$1->2()'
  ${If} $2 != 0
    IntFmt $2 "0x%08X" $2
    DetailPrint "The shortcut $0 got no application id (error $2)."
    ${If} ${Silent}
      Push "The shortcut $0 got no application id (error $2)."
      Call WriteStandardError
    ${EndIf}
  ${EndIf}
FunctionEnd

; Checks first, changes after: a failed check leaves the computer as it was.
Section "-Checks"
  Call EnsureNoDowngrade
  Push $INSTDIR
  Call EnsureProgramClosed
  ${If} $InstalledFolder != ""
  ${AndIf} $InstalledFolder != $INSTDIR
    Push $InstalledFolder
    Call EnsureProgramClosed
  ${EndIf}
  Call EnsureWebView2Runtime
SectionEnd

Section "${PRODUCT_NAME}" SectionProgram
  SectionIn RO
  ; An earlier installation in another folder is replaced by this one: its files go.
  ${If} $InstalledFolder != ""
  ${AndIf} $InstalledFolder != $INSTDIR
    DetailPrint "Removing ${PRODUCT_NAME} from $InstalledFolder"
    Delete "$InstalledFolder\${PROGRAM_EXE}"
    Delete "$InstalledFolder\${UNINSTALLER}"
    RMDir "$InstalledFolder"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_EXE}" "${PROGRAM_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; An upgrade leaves out the Start-menu shortcut when the user removed it.
  ${If} $InstalledFolder == ""
  ${OrIf} ${FileExists} "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}"
    StrCpy $0 "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    Call SetShortcutAppUserModelId
  ${EndIf}
  ; An upgrade without the desktop shortcut removes the one an earlier installation made.
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"

  ; The entry in the system's list of programs (SHCTX: HKLM for all users, else HKCU).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${HELP_URL}"
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_EXE},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; Run in place (_?=), the uninstaller is the process that does the work, so whoever starts
  ; this command waits for it and gets its exit status.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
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

; Sets the installation mode to $0 ("1" all users, "0" the current user): the shell folders
; and registry root it uses, the earlier installation in that mode, the folder (unless /D= gave
; one), and the desktop component (an upgrade keeps it only when its shortcut is still there).
Function UseInstallMode
  StrCpy $AllUsers $0
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ReadRegStr $InstalledFolder SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $InstalledVersion SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $FolderFromCommandLine == ""
    ${If} $InstalledFolder != ""
      StrCpy $INSTDIR $InstalledFolder
    ${ElseIf} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT_NAME}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
    ${EndIf}
  ${EndIf}
  ${If} $InstalledFolder != ""
  ${AndIfNot} ${FileExists} "$DESKTOP\${PRODUCT_NAME}.lnk"
    !insertmacro UnselectSection ${SectionDesktop}
  ${Else}
    !insertmacro SelectSection ${SectionDesktop}
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} ${FIRST_WINDOWS_BUILD}
    Push "${PRODUCT_NAME} needs Windows 10 version 1903 or later."
    Call StopAtStart
  ${EndIf}

  StrCpy $FolderFromCommandLine $INSTDIR
  ${GetParameters} $1
  ; The mode: from the command line, else an earlier installation's (all users first), else
  ; the current user.
  StrCpy $ModeFromCommandLine 1
  ClearErrors
  ${GetOptions} $1 "/ALLUSERS" $2
  ${IfNot} ${Errors}
    StrCpy $0 1
  ${Else}
    ClearErrors
    ${GetOptions} $1 "/CURRENTUSER" $2
    ${IfNot} ${Errors}
      StrCpy $0 0
    ${Else}
      StrCpy $ModeFromCommandLine 0
      ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $2 != ""
        StrCpy $0 1
      ${Else}
        StrCpy $0 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call UseInstallMode
  ${If} $AllUsers == 1
    Call EnsureAdministratorRights
  ${EndIf}
FunctionEnd

; For an installation for all users: starts setup again elevated when this one is not, and
; ends with its status; stops when elevation is refused.
Function EnsureAdministratorRights
  Call HasAdministratorRights
  Pop $0
  ${If} $0 == 1
    Return
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/ELEVATED" $2
  ${If} ${Errors}
    ; The elevated setup installs for all users whatever made this one choose it.
    ${If} $ModeFromCommandLine != 1
      StrCpy $1 "/ALLUSERS $1"
    ${EndIf}
    Call RunElevated
  ${EndIf}
  Push "Installing ${PRODUCT_NAME} for all users of this computer needs administrator rights, which setup did not get. Run setup as an administrator, or install ${PRODUCT_NAME} for yourself only (/CURRENTUSER)."
  Call StopAtStart
FunctionEnd

; The wizard's choice of mode, unless the command line made it.
Function InstallModePage
  ${If} $ModeFromCommandLine == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for which users you want to install ${PRODUCT_NAME}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 30u "Select whether you want to install ${PRODUCT_NAME} for yourself only or for all users of this computer. Installing for all users needs administrator rights. Click Next to continue."
  Pop $0
  ${NSD_CreateRadioButton} 15u 50u -15u 10u "Anyone who uses this computer (all users)"
  Pop $ModePageAllUsers
  ${NSD_CreateRadioButton} 15u 70u -15u 10u "Only for me"
  Pop $1
  ${If} $AllUsers == 1
    ${NSD_Check} $ModePageAllUsers
  ${Else}
    ${NSD_Check} $1
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModePageLeave
  ${NSD_GetState} $ModePageAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  ${If} $0 == $AllUsers
    Return
  ${EndIf}
  Call UseInstallMode
  ${If} $AllUsers == 1
    Call HasAdministratorRights
    Pop $0
    ${If} $0 != 1
      ; The elevated setup starts over with the mode chosen; this one ends with its status.
      ${GetParameters} $1
      StrCpy $1 "/ALLUSERS $1"
      Call RunElevated
      MessageBox MB_OK|MB_ICONEXCLAMATION "Installing ${PRODUCT_NAME} for all users of this computer needs administrator rights, which setup did not get. Choose to install it for yourself only, or run setup as an administrator."
      StrCpy $0 0
      Call UseInstallMode
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

; The finish page's "Run Quillora": never with setup's administrator rights. An elevated setup
; has Explorer, which runs with the signed-in user's ordinary rights, start the program.
Function RunProgramUnelevated
  Call HasAdministratorRights
  Pop $0
  ${If} $0 == 1
    Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PROGRAM_EXE}"'
  ${Else}
    Exec '"$INSTDIR\${PROGRAM_EXE}"'
  ${EndIf}
FunctionEnd

Function un.onInit
  ; The copy that removes a quiet uninstaller's own file once that has ended.
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AFTER=" $2
  ${IfNot} ${Errors}
    ; SYNCHRONIZE access, enough to wait for it.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r2) p.r3'
    ${If} $3 != 0
      System::Call 'kernel32::WaitForSingleObject(p r3, i 60000)'
      System::Call 'kernel32::CloseHandle(p r3)'
    ${EndIf}
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; This copy itself goes at the next start (MOVEFILE_DELAY_UNTIL_REBOOT, where allowed).
    System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i 4)'
    Quit
  ${EndIf}
  ; The profile folder is the user's own, whichever mode Quillora was installed in.
  SetShellVarContext current
  StrCpy $ProfileFolder "$LOCALAPPDATA\${IDENTIFIER}"
  ; A per-machine installation is registered under HKLM with this folder; removing it needs
  ; administrator rights, which the uninstaller asks for by starting itself again elevated.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.HasAdministratorRights
    Pop $0
    ${If} $0 != 1
      ${GetParameters} $1
      ClearErrors
      ${GetOptions} $1 "/ELEVATED" $2
      ${If} ${Errors}
        ; The folder goes last, as _?= must (the system's copy of the command line lacks it).
        StrCpy $1 "$1 _?=$INSTDIR"
        Call un.RunElevated
      ${EndIf}
      Push "${PRODUCT_NAME} is installed for all users of this computer. Removing it needs administrator rights: ask an administrator of this computer to remove it."
      Call un.StopAtStart
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

; Removes what setup made, and only that. The web view's profile folder is never touched.
Section "Uninstall"
  Push $INSTDIR
  Call un.EnsureProgramClosed
  Delete "$INSTDIR\${PROGRAM_EXE}"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ; Run in place (the quiet command, _?=), the uninstaller's own file is in use. A copy of it
    ; in the temporary folder waits for this process to end, then deletes the file and the
    ; folder (un.onInit, /AFTER=).
    GetTempFileName $0
    CopyFiles /SILENT "$EXEPATH" "$0"
    System::Call 'kernel32::GetCurrentProcessId() i.r1'
    Exec '"$0" /S /AFTER=$1 _?=$INSTDIR'
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd
