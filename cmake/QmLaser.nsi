; The Windows installer of QmLaser, made from the shop folder:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DSHOP_FOLDER=dir -DICON=QmLaser.ico
;            -DOUTFILE=setup.exe QmLaser.nsi
; (make_shop_folder.cmake writes dir-files.txt and dir-files.nsh beside the
; folder.) Installs into Program Files with a Start menu entry and an
; uninstall entry for all users of the PC; /S installs (and uninstalls)
; silently. Its pages and messages are in Traditional Chinese.
;
; It writes only into an empty or missing folder, or over an earlier QmLaser
; install: a folder that holds only files of the installed file list
; (QmLaser-files.txt, which the installer writes first; the first release,
; which wrote none, by its program, its uninstaller and its fixed files). Any other folder is
; refused before anything is written (in silent mode with exit code 2), so
; that a mistyped /D= or a folder chosen on the page never mixes the program
; into C:\, Program Files or a shop's own files; so is a silent install whose
; /D= NSIS cannot use (it would install into InstallDir instead). An upgrade
; removes the files of the earlier list that this version no longer has.
;
; The program keeps its job journal and its single-run lock in a folder of
; the PC's, ProgramData\Velquist\QmLaser, which every user of the PC may
; write; the installer makes it and opens it to the Users group, but only a
; folder of the administrators' own (see OpenSharedData). The
; uninstaller removes the files it installed and nothing else: the
; operator's settings (the registry key), seal images (the input folders)
; and the job journal (the shop's record of unfinished seals) stay.
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "TextFunc.nsh"
!include "StrFunc.nsh"
${StrStr}

Name "QmLaser ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QmLaser"
RequestExecutionLevel admin
; A drive root is refused with a message (CheckInstallFolder) rather than
; dropped: NSIS would otherwise ignore /D=C:\ and install into InstallDir.
AllowRootDirInstall true
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QmLaser"
; The PC's data folder of the program (with SetShellVarContext all, $APPDATA
; is ProgramData).
!define SHARED_PARENT "$APPDATA\Velquist"
!define SHARED_DATA "${SHARED_PARENT}\QmLaser"
; The built-in Users group, by its SID: its name differs by the language of
; Windows.
!define USERS_SID "*S-1-5-32-545"
!define FILE_LIST "QmLaser-files.txt"
; The first release wrote no file list; its folder is recognised by its
; program and uninstaller and holds only these files.
!define FIRST_RELEASE_LIST "first-release-files.txt"
!define FIRST_RELEASE_FILES "QmLaser.exe|QmParam.dll|qmwire.exe|Qt6Core.dll|Qt6Gui.dll|Qt6Widgets.dll|platforms\qwindows.dll|styles\qwindowsvistastyle.dll|libstdc++-6.dll|libgcc_s_seh-1.dll|libwinpthread-1.dll|Uninstall.exe|"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "TradChinese"

Var FolderProblem   ; why $INSTDIR cannot take the program; empty when it can
Var ForeignFile     ; the first file found there that is not of an install
Var FolderPrefix    ; $INSTDIR with one trailing backslash
Var InstalledList   ; the file list of the install in $INSTDIR, if it holds one
Var SharedProblem   ; why the PC's data folder is not opened to all users

; Whether a relative path is a line of a file list, as Windows compares file
; names (without regard to case).
;   Push LIST  Push PATH  Call IsListed  Pop RESULT (1 or 0)
Function IsListed
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  StrCpy $3 0
  ClearErrors
  FileOpen $2 $0 r
  ${IfNot} ${Errors}
    ${Do}
      FileRead $2 $0
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ${TrimNewLines} $0 $0
      ${If} $0 == $1
        StrCpy $3 1
        ${ExitDo}
      ${EndIf}
    ${Loop}
    FileClose $2
  ${EndIf}
  ClearErrors
  StrCpy $0 $3
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd

; Sets $FolderProblem when $INSTDIR is a drive root or not a folder, or holds
; a file that the installed file list there does not name (a folder without
; the list holds no install, so any file refuses it, but for the first
; release's folder: its program, its uninstaller and its own files only).
; Sets $InstalledList to the list that the folder's files were checked by.
Function CheckInstallFolder
  StrCpy $FolderProblem ""
  StrCpy $ForeignFile ""
  StrCpy $FolderPrefix $INSTDIR
  ${DoWhile} $FolderPrefix != ""
    StrCpy $0 $FolderPrefix 1 -1
    ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
    StrCpy $FolderPrefix $FolderPrefix -1
  ${Loop}
  ${GetRoot} $FolderPrefix $0
  StrCpy $FolderPrefix "$FolderPrefix\"
  ${If} "$0\" == $FolderPrefix
    StrCpy $FolderProblem "「$INSTDIR」是磁碟機的根目錄，不安裝到這裡。請選擇其下的資料夾，例如 $PROGRAMFILES64\QmLaser。"
  ${ElseIf} ${FileExists} "$INSTDIR\*.*"
    StrCpy $InstalledList "$INSTDIR\${FILE_LIST}"
    ${IfNot} ${FileExists} $InstalledList
    ${AndIf} ${FileExists} "$INSTDIR\QmLaser.exe"
    ${AndIf} ${FileExists} "$INSTDIR\Uninstall.exe"
      StrCpy $InstalledList "$PLUGINSDIR\${FIRST_RELEASE_LIST}"
    ${EndIf}
    ${Locate} "$INSTDIR" "/L=F /M=*.* /G=1" FindForeignFile
    ${If} ${Errors}
      StrCpy $FolderProblem "無法讀取資料夾「$INSTDIR」的內容，因此不安裝到這裡。"
    ${ElseIf} $ForeignFile != ""
      StrCpy $FolderProblem "資料夾「$INSTDIR」中有不屬於 QmLaser 的檔案（$ForeignFile），為免覆蓋或混入其他檔案，不安裝到這裡。$\r$\n$\r$\n請選擇空的資料夾、尚不存在的資料夾，或先前安裝 QmLaser 的資料夾。"
    ${EndIf}
  ${ElseIf} ${FileExists} "$INSTDIR"
    StrCpy $FolderProblem "「$INSTDIR」是一個檔案，不是資料夾，因此不安裝到這裡。"
  ${EndIf}
FunctionEnd

; NSIS drops a /D= that it cannot use (quoted, not last, a bare drive) and
; goes on with InstallDir: in silent mode that would install where nobody
; asked. Sets $FolderProblem when the command line's /D= is not $INSTDIR.
Function CheckFolderArgument
  System::Call "kernel32::GetCommandLineW() t .r0"
  ${StrStr} $1 $0 "/D="
  ${If} $1 != ""
    StrCpy $1 $1 "" 3
    ${TrimNewLines} $1 $1
    ${DoWhile} $1 != ""
      StrCpy $2 $1 1 -1
      ${If} $2 != '"'
      ${AndIf} $2 != "\"
      ${AndIf} $2 != " "
        ${ExitDo}
      ${EndIf}
      StrCpy $1 $1 -1
    ${Loop}
    ; $FolderPrefix is $INSTDIR with one trailing backslash.
    ${If} "$1\" != $FolderPrefix
      StrCpy $FolderProblem "安裝參數 /D= 指定的資料夾「$1」無法使用：須為完整路徑，放在命令列最後，不加引號。"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Locate's callback: stops at the first file that the list does not name.
Function FindForeignFile
  StrLen $0 $FolderPrefix
  StrCpy $1 $R9 "" $0
  Push $InstalledList
  Push $1
  Call IsListed
  Pop $2
  ${If} $2 == 1
    Push ""
  ${Else}
    StrCpy $ForeignFile $1
    Push "StopLocate"
  ${EndIf}
FunctionEnd

; Locate's callback of an upgrade: a file of the earlier install that this
; version does not list goes (every file there is of the earlier list, as
; CheckInstallFolder found).
Function RemoveStaleFile
  StrLen $0 $FolderPrefix
  StrCpy $1 $R9 "" $0
  Push "$PLUGINSDIR\${FILE_LIST}"
  Push $1
  Call IsListed
  Pop $2
  ${If} $2 != 1
    DetailPrint "刪除舊版檔案：$1"
    Delete $R9
  ${EndIf}
  ClearErrors
  Push ""
FunctionEnd

; After the stale files of an upgrade: the folders that held files of the
; earlier install ($InstalledList), each with the folders above it, go if
; they are left empty. Any other folder in $INSTDIR is not the install's (an
; empty folder of someone else's in the folder chosen) and stays.
Function RemoveEmptiedFolders
  ClearErrors
  FileOpen $0 $InstalledList r
  ${If} ${Errors}
    ClearErrors
    Return
  ${EndIf}
  ${Do}
    FileRead $0 $1
    ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
    ${TrimNewLines} $1 $1
    ; A line that climbs out of the folder names nothing of the install's.
    ${StrStr} $2 $1 ".."
    ${IfThen} $2 != "" ${|} ${Continue} ${|}
    ${Do}
      ${GetParent} $1 $1
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ; RMDir takes an empty folder only.
      RMDir "$INSTDIR\$1"
    ${Loop}
    ClearErrors
  ${Loop}
  FileClose $0
  ClearErrors
FunctionEnd

; Writes the first release's file list into $PLUGINSDIR, one name a line.
Function WriteFirstReleaseList
  InitPluginsDir
  FileOpen $0 "$PLUGINSDIR\${FIRST_RELEASE_LIST}" w
  StrCpy $1 "${FIRST_RELEASE_FILES}"
  ${Do}
    ${StrStr} $2 $1 "|"
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    StrLen $3 $2
    StrLen $4 $1
    IntOp $4 $4 - $3
    StrCpy $3 $1 $4
    FileWrite $0 "$3$\r$\n"
    StrCpy $1 $2 "" 1
  ${Loop}
  FileClose $0
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  Call WriteFirstReleaseList
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "QmLaser 需要 64 位元的 Windows。" /SD IDOK
    Abort
  ${EndIf}
  ; /D= names the folder of a silent install; the directory page checks
  ; its own choice when it is left.
  ${If} ${Silent}
    Call CheckInstallFolder
    ${IfThen} $FolderProblem == "" ${|} Call CheckFolderArgument ${|}
    ${If} $FolderProblem != ""
      MessageBox MB_ICONSTOP $FolderProblem /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckInstallFolder
  ${If} $FolderProblem != ""
    MessageBox MB_ICONSTOP $FolderProblem
    Abort
  ${EndIf}
FunctionEnd

Section "QmLaser"
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=${FILE_LIST}" "${SHOP_FOLDER}-files.txt"
  ; The folder was found empty or an earlier install (CheckInstallFolder).
  ${If} ${FileExists} "$INSTDIR\*.*"
    ; The first release put its Start menu entry in the installing user's menu.
    ${If} $InstalledList == "$PLUGINSDIR\${FIRST_RELEASE_LIST}"
      SetShellVarContext current
      Delete "$SMPROGRAMS\QmLaser.lnk"
      SetShellVarContext all
    ${EndIf}
    ${Locate} "$INSTDIR" "/L=F /M=*.* /G=1" RemoveStaleFile
    Call RemoveEmptiedFolders
    SetDetailsPrint both
  ${EndIf}

  ; The list first: from here on every file in the folder is on it, so an
  ; install that breaks off is still recognised as one.
  SetOutPath "$INSTDIR"
  File "/oname=${FILE_LIST}" "${SHOP_FOLDER}-files.txt"
  File /r "${SHOP_FOLDER}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\QmLaser.lnk" "$INSTDIR\QmLaser.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "QmLaser ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velquist"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QmLaser.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  Call OpenSharedData
SectionEnd

; Sets $SharedProblem, if it is not set yet, when a folder is a junction or
; a symbolic link (a reparse point): through one, the folder made and the
; rights granted would land wherever it leads, the program's own folder say,
; which any user could then write into.
;   Push FOLDER  Call CheckNotLink
Function CheckNotLink
  Exch $0
  Push $1
  ${If} $SharedProblem == ""
    System::Call "kernel32::GetFileAttributesW(w r0) i .r1"
    ; INVALID_FILE_ATTRIBUTES: the folder is not there.
    ${If} $1 != -1
      IntOp $1 $1 & 0x400 ; FILE_ATTRIBUTE_REPARSE_POINT
      ${If} $1 != 0
        StrCpy $SharedProblem "「$0」是連結（junction 或符號連結），不是一般的資料夾"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Sets $SharedProblem, if it is not set yet, unless a folder is owned by the
; Administrators group or by SYSTEM, as a folder that an installer makes is:
; a user who owns it (or the folder above it) could swap it for a link at
; any moment.
;   Push FOLDER  Call CheckAdministratorsOwn
Function CheckAdministratorsOwn
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  ${If} $SharedProblem == ""
    ; SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION. $1 points into $2, which
    ; Windows allocates.
    System::Call "advapi32::GetNamedSecurityInfoW(w r0, i 1, i 1, *p .r1, p 0, p 0, p 0, *p .r2) i .r3"
    ${If} $3 != 0
      StrCpy $SharedProblem "無法讀取「$0」的擁有者（Windows 錯誤碼 $3）"
    ${Else}
      System::Call "advapi32::IsWellKnownSid(p r1, i 26) i .r3" ; WinBuiltinAdministratorsSid
      System::Call "advapi32::IsWellKnownSid(p r1, i 22) i .r4" ; WinLocalSystemSid
      ${If} $3 == 0
      ${AndIf} $4 == 0
        StrCpy $3 "?"
        System::Call "advapi32::ConvertSidToStringSidW(p r1, *p .r4) i .r1"
        ${If} $1 != 0
          System::Call "kernel32::lstrcpynW(w .r3, p r4, i ${NSIS_MAX_STRLEN})"
          System::Call "kernel32::LocalFree(p r4)"
        ${EndIf}
        StrCpy $SharedProblem "「$0」的擁有者（$3）不是 Administrators 或 SYSTEM，可能是其他使用者建立的"
      ${EndIf}
      System::Call "kernel32::LocalFree(p r2)"
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Makes the PC's data folder and lets every user create, write and delete
; files in it and in what is made inside: a standard user may only read in
; ProgramData. Nothing is made through a link on its path, and rights are
; granted only when both folders of the path are no link and the
; administrators' own, so that no user can plant a link there and have the
; grant open the program's folder (or another) instead. A refusal or a
; failure here is no reason to undo the install: the program works, only
; other users may not write the folder. It is said in the details (a refusal
; in a message too, unless silent).
Function OpenSharedData
  StrCpy $SharedProblem ""
  Push "${SHARED_PARENT}"
  Call CheckNotLink
  Push "${SHARED_DATA}"
  Call CheckNotLink
  ${If} $SharedProblem == ""
    CreateDirectory "${SHARED_DATA}"
    ClearErrors
    ${IfNot} ${FileExists} "${SHARED_DATA}\*.*"
      DetailPrint "無法建立共用資料夾「${SHARED_DATA}」。"
      Return
    ${EndIf}
  ${EndIf}
  ; Looked at again once made: a link may have been planted meanwhile.
  Push "${SHARED_PARENT}"
  Call CheckNotLink
  Push "${SHARED_DATA}"
  Call CheckNotLink
  Push "${SHARED_PARENT}"
  Call CheckAdministratorsOwn
  Push "${SHARED_DATA}"
  Call CheckAdministratorsOwn
  ${If} $SharedProblem != ""
    DetailPrint "未開放共用資料夾「${SHARED_DATA}」給所有使用者寫入：$SharedProblem。"
    MessageBox MB_ICONEXCLAMATION "QmLaser 已安裝，但未開放共用資料夾「${SHARED_DATA}」給所有使用者寫入，因為$SharedProblem。$\r$\n$\r$\n其他使用者可能無法記錄雕刻工作。請管理員檢查上述資料夾後，再執行一次安裝。" /SD IDOK
    Return
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "${SHARED_DATA}" /grant ${USERS_SID}:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "無法讓所有使用者寫入共用資料夾「${SHARED_DATA}」（icacls：$0），其他使用者可能無法記錄雕刻工作。"
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The PC's data folder (${SHARED_DATA}) stays, with the job journal in it.
Section "Uninstall"
  !include "${SHOP_FOLDER}-files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$INSTDIR\${FILE_LIST}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\QmLaser.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
