; Skarrow's Windows setup program: the plug-in bundles for every user in the
; folders hosts scan, an uninstaller listed among the installed apps, and
; nothing else. A 64-bit program, so Windows shows it the 64-bit Program
; Files folders and registry view without redirection.
;
; makensis -DVERSION=x.y.z -DDIST=<dist folder> -DOUTFILE=<setup.exe>
;          -DWEBVIEW2_MINIMUM=a.b.c.d [-DHAVE_CLAP] skarrow.nsi

!ifndef VERSION | DIST | OUTFILE | WEBVIEW2_MINIMUM
  !error "VERSION, DIST, OUTFILE and WEBVIEW2_MINIMUM must be defined"
!endif

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Name "Skarrow"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quenvar\Skarrow"
BrandingText "Quenvar Skarrow ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Skarrow"
VIAddVersionKey "CompanyName" "Quenvar"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Skarrow setup"
VIAddVersionKey "LegalCopyright" "Quenvar"

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QuenvarSkarrow"
!define VST3_BUNDLE "$COMMONFILES64\VST3\quenvar-skarrow.vst3"
!define LV2_BUNDLE "$COMMONFILES64\LV2\quenvar-skarrow.lv2"
!define CLAP_BUNDLE "$COMMONFILES64\CLAP\quenvar-skarrow-clap"
; Where the browser runtime's updater records the installed version folder;
; our WebView2Loader.dll reads the same value (webview2_loader/runtime_registry.cpp).
!define WEBVIEW2_KEY "SOFTWARE\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_VALUE "EBWebView"

Var finish_text

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE finish_page_pre
!define MUI_FINISHPAGE_TEXT "$finish_text"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A bundle replaced whole: no file of an earlier version stays inside it.
!macro install_bundle FOLDER SOURCE
  RMDir /r "${FOLDER}"
  SetOutPath "${FOLDER}"
  File /r "${DIST}/windows-x64/${SOURCE}/*"
!macroend

Section "VST 3" section_vst3
  !insertmacro install_bundle "${VST3_BUNDLE}" "quenvar-skarrow.vst3"
SectionEnd

Section "LV2" section_lv2
  !insertmacro install_bundle "${LV2_BUNDLE}" "quenvar-skarrow.lv2"
SectionEnd

!ifdef HAVE_CLAP
Section "CLAP" section_clap
  !insertmacro install_bundle "${CLAP_BUNDLE}" "quenvar-skarrow-clap"
SectionEnd
!endif

; A format left out this time loses the copy an earlier run put there, so
; no bundle of an older version stays behind the newer uninstall entry; its
; format folder goes too when nothing else is in it.
Section "-Formats left out"
  ${IfNot} ${SectionIsSelected} ${section_vst3}
    RMDir /r "${VST3_BUNDLE}"
    RMDir "$COMMONFILES64\VST3"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${section_lv2}
    RMDir /r "${LV2_BUNDLE}"
    RMDir "$COMMONFILES64\LV2"
  ${EndIf}
!ifdef HAVE_CLAP
  ${IfNot} ${SectionIsSelected} ${section_clap}
    RMDir /r "${CLAP_BUNDLE}"
    RMDir "$COMMONFILES64\CLAP"
  ${EndIf}
!endif
SectionEnd

Section "-Uninstaller"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The installed size in KiB, as the installed apps list shows it.
  StrCpy $0 0
  ${If} ${SectionIsSelected} ${section_vst3}
    SectionGetSize ${section_vst3} $1
    IntOp $0 $0 + $1
  ${EndIf}
  ${If} ${SectionIsSelected} ${section_lv2}
    SectionGetSize ${section_lv2} $1
    IntOp $0 $0 + $1
  ${EndIf}
!ifdef HAVE_CLAP
  ${If} ${SectionIsSelected} ${section_clap}
    SectionGetSize ${section_clap} $1
    IntOp $0 $0 + $1
  ${EndIf}
!endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Skarrow"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quenvar"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${section_vst3} "The VST 3 plug-in, in Common Files\VST3."
  !insertmacro MUI_DESCRIPTION_TEXT ${section_lv2} "The LV2 plug-in, in Common Files\LV2."
!ifdef HAVE_CLAP
  !insertmacro MUI_DESCRIPTION_TEXT ${section_clap} "The CLAP plug-in, in Common Files\CLAP."
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; Whether the text in $1, a runtime's version folder, names a version of
; four decimal numbers (each fitting 32 bits) not older than
; WEBVIEW2_MINIMUM, as the loader judges it. $0: 1 or 0.
Function webview2_folder_counts
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $0 0
  ; The last component, after the last backslash or slash.
  StrLen $2 $1
  StrCpy $3 $2
  ${Do}
    ${If} $3 = 0
      ${Break}
    ${EndIf}
    IntOp $4 $3 - 1
    StrCpy $5 $1 1 $4
    ${If} $5 == "\"
    ${OrIf} $5 == "/"
      ${Break}
    ${EndIf}
    StrCpy $3 $4
  ${Loop}
  StrCpy $1 $1 "" $3
  ; Four numbers, compared with the minimum's as they are read; $7 holds
  ; the order found so far (-1, 0, 1).
  StrCpy $2 "${WEBVIEW2_MINIMUM}."
  StrCpy $1 "$1."
  StrCpy $7 0
  StrCpy $6 0  ; numbers read
  ${Do}
    ; $3: the next number's digits, leading zeros dropped; $4: its length.
    StrCpy $3 ""
    StrCpy $4 0
    ${Do}
      StrCpy $5 $1 1
      StrCpy $1 $1 "" 1
      ${If} $5 == "."
      ${OrIf} $5 == ""
        ${Break}
      ${EndIf}
      ${If} $5 S< "0"
      ${OrIf} $5 S> "9"
        Goto webview2_folder_counts_done
      ${EndIf}
      IntOp $4 $4 + 1
      ${If} $3 != ""
      ${OrIf} $5 != "0"
        StrCpy $3 "$3$5"
      ${EndIf}
    ${Loop}
    ${If} $5 != "."
    ${OrIf} $4 = 0
      Goto webview2_folder_counts_done
    ${EndIf}
    ${If} $3 == ""
      StrCpy $3 0
    ${EndIf}
    StrLen $4 $3
    ${If} $4 > 10
      Goto webview2_folder_counts_done
    ${EndIf}
    ${If} $4 = 10
    ${AndIf} $3 S> "4294967295"
      Goto webview2_folder_counts_done
    ${EndIf}
    IntOp $6 $6 + 1
    ${If} $6 > 4
      Goto webview2_folder_counts_done
    ${EndIf}
    ; The minimum's number in the same place.
    StrCpy $4 ""
    ${Do}
      StrCpy $5 $2 1
      StrCpy $2 $2 "" 1
      ${If} $5 == "."
        ${Break}
      ${EndIf}
      StrCpy $4 "$4$5"
    ${Loop}
    ${If} $7 = 0
      ${If} $3 U< $4
        StrCpy $7 -1
      ${ElseIf} $3 U> $4
        StrCpy $7 1
      ${EndIf}
    ${EndIf}
    ${If} $1 == ""
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $6 = 4
  ${AndIf} $7 >= 0
    StrCpy $0 1
  ${EndIf}
webview2_folder_counts_done:
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; Whether a compatible WebView2 runtime is installed, looked up as the
; loader does: per machine, then per user, in the updater's (32-bit)
; registry view. $0: 1 or 0.
Function webview2_runtime_found
  Push $1
  SetRegView 32
  ReadRegStr $1 HKLM "${WEBVIEW2_KEY}" "${WEBVIEW2_VALUE}"
  Call webview2_folder_counts
  ${If} $0 != 1
    ReadRegStr $1 HKCU "${WEBVIEW2_KEY}" "${WEBVIEW2_VALUE}"
    Call webview2_folder_counts
  ${EndIf}
  SetRegView 64
  Pop $1
FunctionEnd

Function finish_page_pre
  StrCpy $finish_text "Skarrow ${VERSION} is installed. Hosts find it the next time they scan for plug-ins."
  Call webview2_runtime_found
  ${If} $0 != 1
    StrCpy $finish_text "$finish_text$\r$\n$\r$\nThe editor needs Microsoft's WebView2 runtime (version ${WEBVIEW2_MINIMUM} or later), which this computer does not have. Windows 10 and 11 get it through Windows Update; you can also install the Evergreen WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/. Until then hosts show their generic controls."
  ${EndIf}
FunctionEnd

Section "Uninstall"
  RMDir /r "${VST3_BUNDLE}"
  RMDir /r "${LV2_BUNDLE}"
  RMDir /r "${CLAP_BUNDLE}"
  ; The format folders only when nothing else is in them.
  RMDir "$COMMONFILES64\VST3"
  RMDir "$COMMONFILES64\LV2"
  RMDir "$COMMONFILES64\CLAP"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\Quenvar"
SectionEnd
