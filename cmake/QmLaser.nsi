; The Windows installer of QmLaser, made from the shop folder:
;   makensis -DVERSION=1.0 -DSHOP_FOLDER=dir -DOUTFILE=setup.exe QmLaser.nsi
; Installs into Program Files with a Start menu entry and an uninstaller;
; /S installs (and uninstalls) silently. The uninstaller removes the files it
; installed and nothing else: the operator's settings (the registry key) and
; seal images (the input folders) stay.
Target amd64-unicode
!include "x64.nsh"

Name "QmLaser ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QmLaser"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QmLaser"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "QmLaser needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "QmLaser"
  SetOutPath "$INSTDIR"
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
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  !include "${SHOP_FOLDER}-files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\QmLaser.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
