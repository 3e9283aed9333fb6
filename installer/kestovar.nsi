; KestovarSetup.exe: lays down exactly what Uninstall.exe removes again (its list names
; every file, shortcut and registry value written here), and nothing else: no driver.
;
; makensis -DKESTOVAR_EXE=<Kestovar.exe> -DUNINSTALL_EXE=<Uninstall.exe> -DICON=<.ico>
;          -DOUTFILE=<KestovarSetup.exe> kestovar.nsi
; Silent: KestovarSetup.exe /S [/D=<folder>]; the exit code is 0 only for a complete install.

Unicode true
!ifndef KESTOVAR_EXE
  !error "KESTOVAR_EXE (the path of Kestovar.exe) must be defined"
!endif
!ifndef UNINSTALL_EXE
  !error "UNINSTALL_EXE (the path of Uninstall.exe) must be defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "KestovarSetup.exe"
!endif
!define PRODUCT "Kestovar"
!define VERSION "1.07.02"
!define MAKER "TAVK"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PRODUCT_KEY "Software\${MAKER}\${PRODUCT}"

Name "${PRODUCT}"
Caption "${PRODUCT} Setup"
OutFile "${OUTFILE}"
!ifdef ICON
  Icon "${ICON}"
!endif
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES\${PRODUCT}"
ShowInstDetails nevershow
XPStyle on
SetCompressor /SOLID lzma

Page directory
Page instfiles

!include "LogicLib.nsh"

; The main program is found by its window title, as the uninstaller closes it; a running
; one keeps its file open, and a file that cannot be opened for writing is in use too.
Function RefuseWhileRunning
  retry:
    FindWindow $0 "" "${PRODUCT}"
    StrCpy $1 ""
    ${If} $0 == 0
    ${AndIf} ${FileExists} "$INSTDIR\Kestovar.exe"
      ClearErrors
      FileOpen $2 "$INSTDIR\Kestovar.exe" a
      ${If} ${Errors}
        StrCpy $1 "locked"
      ${Else}
        FileClose $2
      ${EndIf}
    ${EndIf}
    ${If} $0 != 0
    ${OrIf} $1 == "locked"
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Quit
    ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext all
FunctionEnd

Section "${PRODUCT}"
  SetShellVarContext all
  Call RefuseWhileRunning
  ClearErrors
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=Kestovar.exe" "${KESTOVAR_EXE}"
  File "/oname=Uninstall.exe" "${UNINSTALL_EXE}"
  ; The information files name no help file: none is shipped.
  WriteINIStr "$INSTDIR\Info.Ini" "Help" "CHM" ""
  !macro InfoFile CODE
    WriteINIStr "$INSTDIR\Info${CODE}.Ini" "Help" "CHM" ""
  !macroend
  !insertmacro InfoFile ENG
  !insertmacro InfoFile CHT
  !insertmacro InfoFile CHS
  !insertmacro InfoFile JPN
  !insertmacro InfoFile KOR
  !insertmacro InfoFile FRA
  !insertmacro InfoFile DEU
  !insertmacro InfoFile RUS

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Kestovar.LNK" "$INSTDIR\Kestovar.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall.LNK" "$INSTDIR\Uninstall.exe"
  CreateShortcut "$DESKTOP\Kestovar.LNK" "$INSTDIR\Kestovar.exe"

  ; The uninstaller compares this path, without its quotes, with its own.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kestovar.exe,0"
  WriteRegStr HKLM "${PRODUCT_KEY}" "Version" "${VERSION}"
  ; Any write above that failed fails the install.
  ${If} ${Errors}
    SetErrorLevel 1
  ${EndIf}
SectionEnd
