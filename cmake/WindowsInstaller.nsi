; The Windows installer, korali-wifi-1.0-setup.exe (make windows-installer): the zip's staged
; files, for every user of the machine in Program Files (an administrator's choice, elevated)
; or for this user alone in the user's own program folder; the installing user's Korali.ini
; completed; Start menu shortcuts; an uninstaller registered with the system's list of programs
; that removes what was installed and leaves the user's Korali.ini. /S installs silently, per machine when the user may, else per user;
; /AllUsers or /CurrentUser chooses, /D=FOLDER (last) puts it elsewhere.
; makensis -INPUTCHARSET UTF8 -DSTAGE=... -DFILES=... -DOUTFILE=... (WindowsInstaller.cmake).
Unicode true
SetCompressor /SOLID lzma

!define PRODUCT "Korali Wi-Fi"
!define VERSION "1.0"
!define UNINSTALLER "desinstalar.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KoraliWifi"
!define SHORTCUTS "$SMPROGRAMS\${PRODUCT}"
; The settings program completes a user's Korali.ini with the voice's folders, as the Linux
; set-up does, keeping every value the user wrote; it makes the user's settings folder, which
; the programs need to keep their settings and nothing else makes on Windows.
!define SETTINGS_ARGUMENTS '--add TRADUTOR dirLetras "c:\lumira\som\letras" --add TRADUTOR DIRDIFONES "c:\lumira\som\difones"'

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; A second installation goes where the first one is.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INIT_TEXT_ADMINREQUIRED "O ${PRODUCT} precisa de permissão de administrador."
!define MULTIUSER_INIT_TEXT_POWERREQUIRED "O ${PRODUCT} precisa de permissão de administrador."
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "Sua conta não tem permissão para instalar o ${PRODUCT} para todos os usuários deste computador."
!include MultiUser.nsh
!include MUI2.nsh
!include "${FILES}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\korali-wifi.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o ${PRODUCT} agora"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEIA-ME.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Ler o LEIA-ME"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  ; The mode's own folder replaces $INSTDIR, which /D= may have set already.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  StrCmp $0 "" +2
  StrCpy $INSTDIR $0
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section
  !insertmacro KoraliInstallFiles
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The programs start in their own folder, as when opened from it.
  SetOutPath "$INSTDIR\bin"
  CreateDirectory "${SHORTCUTS}"
  CreateShortcut "${SHORTCUTS}\${PRODUCT}.lnk" "$INSTDIR\bin\korali-wifi.exe"
  CreateShortcut "${SHORTCUTS}\Completar as configurações do ${PRODUCT}.lnk" "$INSTDIR\bin\korali-settings.exe" \
    '${SETTINGS_ARGUMENTS}'
  ; For the user installing now; every other user has the shortcut.
  nsExec::Exec '"$INSTDIR\bin\korali-settings.exe" ${SETTINGS_ARGUMENTS}'
  Pop $0
  CreateShortcut "${SHORTCUTS}\Leia-me do ${PRODUCT}.lnk" "$INSTDIR\LEIA-ME.txt"

  ; The uninstaller is told the mode it was installed in: both may be there, one each.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\korali-wifi.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro KoraliRemoveFiles
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUTS}\${PRODUCT}.lnk"
  Delete "${SHORTCUTS}\Completar as configurações do ${PRODUCT}.lnk"
  Delete "${SHORTCUTS}\Leia-me do ${PRODUCT}.lnk"
  RMDir "${SHORTCUTS}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
