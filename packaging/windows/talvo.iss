; Inno Setup script for setup_talvo.exe, the Windows installer (also what the update check
; downloads and starts). Build it from the folder that `cmake --install` and windeployqt filled:
;
;   iscc /DDeployDir=C:\talvo\deploy /DAppVersion=1.0.500 /O C:\talvo\out
;        "/Stalvosign=signtool sign /fd SHA256 /tr http://timestamp.digicert.com /td SHA256 /sha1 <thumbprint> $f"
;        packaging\windows\talvo.iss
;
; The installer and the uninstaller are signed with the publisher's certificate (taken from the
; certificate store by its thumbprint) through the sign tool named "talvosign"; the update check
; refuses an installer that does not carry the publisher's signature.
;
; Talvo keeps its data beside its executable unless it runs as a Store package, so it installs
; per user, into a folder the user can write to (%LOCALAPPDATA%\Programs\Talvo), and needs no
; administrator rights to install or to update itself.

#ifndef DeployDir
  #error Define DeployDir: the folder with talvo.exe, its Qt libraries and lang\pt-br
#endif
#ifndef AppVersion
  #define AppVersion "1.0.500"
#endif

[Setup]
AppId={{6B1E0C2A-5D8F-4C7B-9A3E-2F4D8B7C1A90}
AppName=Talvo
AppVersion={#AppVersion}
AppVerName=Talvo {#AppVersion}
AppPublisher=Talvo
AppPublisherURL=https://www.talvo.app.br
AppSupportURL=https://www.talvo.app.br
DefaultDirName={autopf}\Talvo
DefaultGroupName=Talvo
DisableProgramGroupPage=yes
PrivilegesRequired=lowest
ArchitecturesAllowed=x64
ArchitecturesInstallIn64BitMode=x64
MinVersion=10.0
OutputBaseFilename=setup_talvo
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; An update runs while Talvo may still be open: ask it to close, and start it again afterwards.
CloseApplications=yes
RestartApplications=yes
UninstallDisplayIcon={app}\talvo.exe
SignTool=talvosign
SignedUninstaller=yes

[Languages]
Name: "brazilianportuguese"; MessagesFile: "compiler:Languages\BrazilianPortuguese.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
; The user's files (talvo.db, settings, invoice pictures) lie in the same folder but are not
; listed here, so neither an update nor the uninstaller touches them.
Source: "{#DeployDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\Talvo"; Filename: "{app}\talvo.exe"
Name: "{autodesktop}\Talvo"; Filename: "{app}\talvo.exe"; Tasks: desktopicon

[Run]
Filename: "{app}\talvo.exe"; Description: "{cm:LaunchProgram,Talvo}"; Flags: nowait postinstall skipifsilent
