#!/bin/bash
# A new user's complete backup builds again: a Lazarus program that needs a
# package of its own repository and a search path with a macro, built with
# lazbuild from its copy and from its unpacked archive, and a Delphi-mode
# program built with Free Pascal; no settings file, only the options a user
# types. Then what check and backup say of a project whose build misses files.
source "$PELBURY_SOURCE_DIR/tests/support/e2e.sh"
program_dir "$T/prog"
export XDG_CONFIG_HOME="$T/config" HOME="$T/home"
export PELBURY_DRIVES="C=$T/c;D=$T/d"
mkdir -p "$HOME" "$T/d" "$T/c/repo/.git"
R="$T/c/repo"

# --- the Lazarus program ------------------------------------------------------------------
mkdir -p "$R/app/platform/unix" "$R/pkg/src" "$R/pkg/inc"
cat > "$R/app/demo.lpr" <<'EOF'
program demo;
{$mode objfpc}{$H+}
uses Greet, OsName;
begin
  WriteLn(Hello, ' ', OsText);
end.
EOF
cat > "$R/app/demo.lpi" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <ProjectOptions>
    <Version Value="12"/>
    <General>
      <Title Value="demo"/>
    </General>
    <RequiredPackages>
      <Item>
        <PackageName Value="greetpkg"/>
        <DefaultFilename Value="../pkg/greetpkg.lpk"/>
      </Item>
    </RequiredPackages>
    <Units>
      <Unit>
        <Filename Value="demo.lpr"/>
        <IsPartOfProject Value="True"/>
      </Unit>
    </Units>
  </ProjectOptions>
  <CompilerOptions>
    <Version Value="11"/>
    <Target>
      <Filename Value="demo"/>
    </Target>
    <SearchPaths>
      <OtherUnitFiles Value="platform\$(SrcOS)"/>
      <UnitOutputDirectory Value="lib/$(TargetCPU)-$(TargetOS)"/>
    </SearchPaths>
  </CompilerOptions>
</CONFIG>
EOF
cat > "$R/app/platform/unix/osname.pas" <<'EOF'
unit OsName;
{$mode objfpc}{$H+}
interface
function OsText: string;
implementation
function OsText: string;
begin
  Result := 'unix';
end;
end.
EOF
cat > "$R/pkg/greetpkg.lpk" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <Package Version="5">
    <Name Value="greetpkg"/>
    <Type Value="RunTimeOnly"/>
    <CompilerOptions>
      <Version Value="11"/>
      <SearchPaths>
        <IncludeFiles Value="inc"/>
        <OtherUnitFiles Value="src"/>
        <UnitOutputDirectory Value="lib/$(TargetCPU)-$(TargetOS)"/>
      </SearchPaths>
    </CompilerOptions>
    <Files>
      <Item>
        <Filename Value="src/greet.pas"/>
        <UnitName Value="Greet"/>
      </Item>
    </Files>
    <RequiredPkgs>
      <Item>
        <PackageName Value="FCL"/>
      </Item>
    </RequiredPkgs>
    <UsageOptions>
      <UnitPath Value="$(PkgOutDir)"/>
    </UsageOptions>
  </Package>
</CONFIG>
EOF
cat > "$R/pkg/src/greet.pas" <<'EOF'
unit Greet;
{$mode objfpc}{$H+}
interface
{$I greeting.inc}
function Hello: string;
implementation
function Hello: string;
begin
  Result := Greeting;
end;
end.
EOF
printf "const Greeting = 'hello';\n" > "$R/pkg/inc/greeting.inc"
lazarus_files="./app/demo.lpi ./app/demo.lpr ./app/platform/unix/osname.pas ./pkg/greetpkg.lpk ./pkg/inc/greeting.inc ./pkg/src/greet.pas "

lazbuilds() {   # lazbuilds DIR: the Lazarus program in DIR builds and runs
    local home="$T/lazarus-home" log="$T/lazbuild.log"
    rm -rf "$home" && mkdir -p "$home"
    (cd "$1/app" && HOME="$home" lazbuild demo.lpi > "$log" 2>&1) && [ "$("$1/app/demo")" = "hello unix" ] \
        || { tail -5 "$log"; return 1; }
}
have_lazbuild=yes
command -v lazbuild > /dev/null || have_lazbuild=

run_tty list 'C:\REPO\APP\DEMO.LPR'
check "the plain list says how many files the compiler reads besides" \
    test "$err" = "6 files the compiler reads are not in this list: --complete adds them"
run check 'C:\REPO\APP\DEMO.LPR' --complete
check "check --complete finds nothing missing from the build" test "$rc" -eq 0 -a "$out" = "The list holds every file the compiler reads."

run backup 'C:\REPO\APP\DEMO.LPR' --to 'D:\copy' --mkdir --complete --keep-folders
check "the complete copy is made" test "$rc" -eq 0 -a -z "$err"
check "it holds the project, its package and both search paths' files" \
    test "$(cd "$T/d/copy" && find . -type f | LC_ALL=C sort | tr '\n' ' ')" = "$lazarus_files"
run backup 'C:\REPO\APP\DEMO.LPR' --to 'D:\zip' --mkdir --complete --keep-folders --zip --yes
check "the complete archive is made" test "$rc" -eq 0
mkdir -p "$T/unzipped" && (cd "$T/unzipped" && unzip -q "$T/d/zip/DEMO.ZIP")
run backup 'C:\REPO\APP\DEMO.LPR' --to 'D:\plain' --mkdir --keep-folders
check "a plain backup hints at what it leaves out" grep -qx "6 files the compiler reads are not in this list: --complete adds them" "$T/err"
if [ -n "$have_lazbuild" ]; then
    check "the copy builds with lazbuild" lazbuilds "$T/d/copy"
    check "the unpacked archive builds with lazbuild" lazbuilds "$T/unzipped"
    mkdir -p "$T/d/plain/app" && cp "$R/app/demo.lpi" "$T/d/plain/app/"
    does_not_lazbuild() { ! lazbuilds "$1" > /dev/null; }
    check "the plain backup, even given its .lpi, does not" does_not_lazbuild "$T/d/plain"
fi

# --- a Delphi-mode program: the project file and both units of one line -----------------------
mkdir -p "$T/c/dproj/app" "$T/c/dproj/lib"
cat > "$T/c/dproj/app/demo.dpr" <<'EOF'
program Demo;
{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
uses
  Greet in '..\lib\greet.pas', Extra in '..\lib\extra.pas';
{$I version.inc}
begin
  Hello(Version);
  Bye;
end.
EOF
printf "const Version = '1.0';\n" > "$T/c/dproj/app/version.inc"
printf "unit Greet;\ninterface\nprocedure Hello(const V: string);\nimplementation\nprocedure Hello(const V: string);\nbegin\n  WriteLn('demo ', V);\nend;\nend.\n" > "$T/c/dproj/lib/greet.pas"
printf "unit Extra;\ninterface\nprocedure Bye;\nimplementation\nprocedure Bye;\nbegin\n  WriteLn('bye');\nend;\nend.\n" > "$T/c/dproj/lib/extra.pas"
fpcbuilds() {   # fpcbuilds DIR: the Delphi-mode program in DIR compiles and runs
    mkdir -p "$T/fpc" && rm -rf "$T/fpc"/*
    (cd "$1/app" 2> /dev/null && fpc -FE"$T/fpc" -FU"$T/fpc" demo.dpr > "$T/fpc.log" 2>&1) \
        && [ "$("$T/fpc/demo" | tr '\n' ' ')" = "demo 1.0 bye " ]
}
run list 'C:\DPROJ\APP\DEMO.DPR' --include-dpr
check "the plain list takes both units of the line" grep -qx 'C:\\DPROJ\\LIB\\EXTRA.PAS' "$T/out"
run backup 'C:\DPROJ\APP\DEMO.DPR' --to 'D:\dcopy' --mkdir --complete --keep-folders
check "the complete copy of the Delphi project is made" test "$rc" -eq 0
check "with its project file, which Include .DPR File (off) does not decide" test -f "$T/d/dcopy/app/demo.dpr"
if command -v fpc > /dev/null; then check "and it builds with Free Pascal" fpcbuilds "$T/d/dcopy"; fi

# --- check and backup of a build that misses files ---------------------------------------
mkdir -p "$T/c/gaps"
printf "program Gaps;\r\nuses\r\n  Main in 'main.pas' {MainForm};\r\n{\$I config-linux.inc}\r\nbegin end.\r\n" > "$T/c/gaps/gaps.dpr"
printf "unit Main;\r\ninterface\r\nuses Helper;\r\nimplementation\r\n{\$R *.dfm}\r\nend.\r\n" > "$T/c/gaps/main.pas"
printf "object MainForm: TMainForm\r\nend\r\n" > "$T/c/gaps/main.dfm"
printf "unit Helper;\r\ninterface\r\nimplementation\r\nend.\r\n" > "$T/c/gaps/helper.pas"
mkdir -p "$XDG_CONFIG_HOME/pelbury"
printf '[Masks]\r\nMask1=.dfm\r\n' > "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"
run check 'C:\GAPS\GAPS.DPR'
check "check exits 3 when the build would miss files" test "$rc" -eq 3
check "naming what the list lacks" grep -qx 'C:\\GAPS\\HELPER.PAS' "$T/out"
check "the files the masks left out in a group of their own" \
    grep -qx 'left out by the mask .DFM: C:\\GAPS\\MAIN.DFM' "$T/out"
check "and the include file found nowhere, with the file and line that name it" \
    grep -qx 'found nowhere: C:\\GAPS\\CONFIG-LINUX.INC, named in C:\\GAPS\\GAPS.DPR line 4' "$T/out"
check "summed up" test "$(tail -1 "$T/out")" \
    = "3 files the compiler reads are not in the list (1 left out by the masks); 1 file it reads is found nowhere."
run check 'C:\GAPS\GAPS.DPR' --complete
check "check --complete names what the build reads that is found nowhere" \
    test "$rc" -eq 3 -a "$(grep -c '^found nowhere: ' "$T/out")" -eq 1
run backup 'C:\GAPS\GAPS.DPR' --to 'D:\gaps' --mkdir --complete
check "a complete backup whose build misses an include file exits 3" test "$rc" -eq 3
check "warning of it with the file and line that name it" grep -qF \
    'The file C:\GAPS\CONFIG-LINUX.INC, named in C:\GAPS\GAPS.DPR line 4, does not exists!' "$T/err"
check "and saying the backup is incomplete" \
    test "$(tail -1 "$T/err")" = "pelbury: 1 file of the project is missing: the backup is incomplete"
run verify 'C:\GAPS\GAPS.DPR' --against 'D:\gaps' --complete --no-include-dpr
check "verify takes the complete list's options: the backup holds it" test "$rc" -eq 0
run verify 'C:\GAPS\GAPS.DPR' --against 'D:\gaps' --include-dpr
check "the plain list with the project file, all of it there too" test "$rc" -eq 0
rm "$XDG_CONFIG_HOME/pelbury/PELBURY.INI"

# Every other check has run: without lazbuild the script counts as skipped.
[ -n "$have_lazbuild" ] || skip "no lazbuild (lcl-utils-2.2) here to build the Lazarus backups with"
