#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks it: the desktop entry and AppStream
# file with their validators, the icons, the man page, that no binary carries a RUNPATH. Then
# builds the Debian packages from debian/ with scripts/package twice at once, from these
# sources and from a copy of them elsewhere with other file times, and checks that both
# builds give the same bytes; then checks the package: its contents and fields, the
# hardening, an install, a start and a removal, and that lintian finds neither an error nor a
# warning in it or in the source package.
# Usage: packaging_check.sh SOURCE_DIR BUILD_DIR VERSION   (CMAKE names the cmake to use)
set -uo pipefail
top=$1
build=$2
version=$3
cmake=${CMAKE:-cmake}

for tool in "$cmake" desktop-file-validate appstreamcli dpkg dpkg-deb dpkg-buildpackage \
            dpkg-source dpkg-parsechangelog dpkg-shlibdeps dh readelf man lexgrog file gzip \
            lintian sha256sum tar; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup test installs it)"
    exit 77
  fi
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

icon_sizes=(16 32 48 64 128)
expected=(usr/bin/ondrivel
          usr/share/applications/ondrivel.desktop
          usr/share/icons/hicolor/scalable/apps/ondrivel.svg
          usr/share/man/man1/ondrivel.1.gz)
for size in "${icon_sizes[@]}"; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/ondrivel.png")
done

# A binary that names a RUNPATH would look for Qt beside itself before the system's copy.
check_no_runpath() {
  local dynamic
  dynamic=$(readelf -d "$1") || { fail "readelf cannot read $1"; return; }
  grep -Eq '\((RUNPATH|RPATH)\)' <<<"$dynamic" && fail "$2 carries a RUNPATH: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
}

# --- The staged install ------------------------------------------------------------------
stage=$work/stage
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install failed"
  exit 1
fi
for path in "${expected[@]}"; do
  [ -f "$stage/$path" ] || fail "the install lacks /$path"
done

metainfos=("$stage"/usr/share/metainfo/*.metainfo.xml)
if [ ${#metainfos[@]} -ne 1 ] || [ ! -f "${metainfos[0]}" ]; then
  fail "expected one AppStream file in /usr/share/metainfo, found: ${metainfos[*]##*/}"
  metainfo=""
else
  metainfo=${metainfos[0]}
fi

desktop=$stage/usr/share/applications/ondrivel.desktop
if [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$out" ] || fail "desktop-file-validate reports: $out"
  exec_binary=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -f "$stage/usr/bin/$exec_binary" ] || fail "Exec=$exec_binary names no installed binary"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$stage/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] \
    || fail "Icon=$icon names no installed icon"
fi

if [ -n "$metainfo" ]; then
  out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) \
    || fail "appstreamcli validate failed: $out"
  grep -Eq '^[EWIP]: ' <<<"$out" && fail "appstreamcli validate reports: $out"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
    || fail "the AppStream file does not name the licence GPL-3.0-or-later"
  id=$(basename "$metainfo" .metainfo.xml)
  grep -q "<id>$id</id>" "$metainfo" || fail "$(basename "$metainfo") does not hold the id $id"
  grep -q "<release version=\"$version\"" "$metainfo" \
    || fail "the AppStream release is not $version"
  launchable=$(sed -n 's/.*<launchable type="desktop-id">\(.*\)<\/launchable>.*/\1/p' "$metainfo")
  [ -f "$stage/usr/share/applications/$launchable" ] \
    || fail "the AppStream launchable '$launchable' is not installed"
fi

for size in "${icon_sizes[@]}"; do
  png=$stage/usr/share/icons/hicolor/${size}x${size}/apps/ondrivel.png
  [ -f "$png" ] || continue
  file -b "$png" | grep -q "^PNG image data, $size x $size," \
    || fail "$png is not a $size x $size PNG: $(file -b "$png")"
done
svg=$stage/usr/share/icons/hicolor/scalable/apps/ondrivel.svg
[ -f "$svg" ] && { file -b "$svg" | grep -q SVG || fail "ondrivel.svg is not an SVG image"; }

man_page=$stage/usr/share/man/man1/ondrivel.1.gz
if [ -f "$man_page" ]; then
  gzip -t "$man_page" || fail "the man page is not a valid gzip file"
  # groff's warnings go to standard error; a clean page has none.
  warnings=$(MANWIDTH=80 man --warnings -P cat -l "$man_page" 2>&1 >"$work/man.txt")
  [ -z "$warnings" ] || fail "man -l warns: $warnings"
  for text in SYNOPSIS FILE "Tablature Mode" "Text Viewer Mode" "Find Notes" "Search Text" \
              "Font Settings" Default KEYS --help --version Ctrl+F F3 \
              "GNU General Public License" "cannot open a display (DISPLAY or WAYLAND_DISPLAY)"; do
    grep -qF -e "$text" "$work/man.txt" || fail "the man page does not mention '$text'"
  done
  lexgrog "$man_page" | grep -q 'ondrivel - ' || fail "lexgrog finds no NAME line: $(lexgrog "$man_page")"
  if command -v mandoc >/dev/null; then
    lint=$(mandoc -Tlint "$man_page" 2>&1)
    [ -z "$lint" ] || fail "mandoc -Tlint reports: $lint"
  fi
fi

[ -f "$stage/usr/bin/ondrivel" ] && check_no_runpath "$stage/usr/bin/ondrivel" "the installed binary"

# --- The Debian package ------------------------------------------------------------------
# The source package asks for what scripts/setup installs to build the program, and no more:
# a package missing from Build-Depends breaks the build on a clean Debian machine only.
setup_build=$(sed -n 's/^build_packages=(\(.*\))$/\1/p' "$top/scripts/setup" | tr ' ' '\n' | grep -vx 'g++' | sort)
control_build=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$top/debian/control" | sed 's/^Build-Depends://; /^[A-Z]/d' |
  tr ',' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$' | grep -vx 'debhelper-compat' | sort)
[ -n "$setup_build" ] || fail "scripts/setup names no build_packages"
[ "$setup_build" = "$control_build" ] \
  || fail "debian/control's Build-Depends and scripts/setup's build packages differ: $(diff <(echo "$control_build") <(echo "$setup_build") | grep '^[<>]' | tr '\n' ' ')"
# Two builds at once, in folders of other names, the second from a copy of the sources whose
# files carry the time of the copy: the packages must still be the same bytes.
copy=$work/sources
mkdir "$copy"
tar -C "$top" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$copy" -xmf -
DEB_BUILD_OPTIONS=parallel=2 "$top/scripts/package" "$work/deb" >"$work/deb.out" 2>"$work/deb.log" &
first=$!
DEB_BUILD_OPTIONS=parallel=2 "$copy/scripts/package" "$work/deb-again" >"$work/again.out" 2>"$work/again.log" &
second=$!
built=0
wait "$first" || { tail -40 "$work/deb.log"; fail "scripts/package failed"; built=1; }
wait "$second" || { tail -40 "$work/again.log"; fail "scripts/package failed on the copy"; built=1; }
[ "$built" -eq 0 ] || exit 1

arch=$(dpkg --print-architecture)
deb=$work/deb/ondrivel_${version}_${arch}.deb
if [ ! -f "$deb" ] || [ "$(cat "$work/deb.out")" != "$deb" ]; then
  fail "scripts/package made no ondrivel_${version}_${arch}.deb (it printed '$(cat "$work/deb.out")'): $(ls "$work/deb")"
  exit 1
fi
for name in "ondrivel_${version}_${arch}.deb" "ondrivel-dbgsym_${version}_${arch}.deb"; do
  one=$work/deb/$name
  other=$work/deb-again/$name
  [ -f "$one" ] && [ -f "$other" ] || { fail "a build made no $name"; continue; }
  if [ "$(sha256sum <"$one")" != "$(sha256sum <"$other")" ]; then
    # Name what differs: the files' sums and the archive's listing.
    differ=$(diff <(dpkg-deb -I "$one" md5sums; dpkg-deb -c "$one") \
                  <(dpkg-deb -I "$other" md5sums; dpkg-deb -c "$other") | head -20)
    fail "two builds of the same sources give different $name: ${differ:-only the archive differs}"
  fi
done
# Every file time in the package is the changelog's date (SOURCE_DATE_EPOCH).
stamp=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Timestamp)
when=$(TZ=UTC date -d "@$stamp" '+%Y-%m-%d %H:%M:%S')
other_times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | grep -vF " $when ./" | head -5)
[ -z "$other_times" ] || fail "files in the package are not dated $when (the changelog's date): $other_times"

listing=$(dpkg-deb -c "$deb")
for path in "${expected[@]}"; do
  grep -q " \./$path\$" <<<"$listing" || fail "the package lacks /$path"
done
if [ -n "$metainfo" ]; then
  grep -q " \./usr/share/metainfo/$(basename "$metainfo")\$" <<<"$listing" \
    || fail "the package lacks the AppStream file"
fi
# Everything goes below /usr, nothing into /usr/local or a build path.
grep -v ' \./usr/' <<<"$listing" | grep -v ' \./$' | grep -q . \
  && fail "the package holds files outside /usr: $(grep -v ' \./usr/' <<<"$listing")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ondrivel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Section)" ] || fail "the package has no Section"
[ "$(field Maintainer)" = "Ondrivel developers <maintainers@ondrivel.example>" ] \
  || fail "the Maintainer is '$(field Maintainer)'"
[ "$(field Homepage)" = "https://ondrivel.example/" ] || fail "the Homepage is '$(field Homepage)'"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the package has no long description"
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', not qt6-wayland"
# The package names: strip versions and alternatives down to one name per line.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//')
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 fonts-liberation2; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done

unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
if [ -f "$unpacked/usr/bin/ondrivel" ]; then
  check_no_runpath "$unpacked/usr/bin/ondrivel" "the packaged binary"
  file -b "$unpacked/usr/bin/ondrivel" | grep -q ', stripped' \
    || fail "the packaged binary is not stripped"
  # A build with the distribution's hardening: full RELRO, bound at start, stack protector.
  # (Read whole first: grep -q ending a pipe early would fail it under pipefail.)
  dynamic=$(readelf -d "$unpacked/usr/bin/ondrivel")
  segments=$(readelf -lW "$unpacked/usr/bin/ondrivel")
  symbols=$(readelf --dyn-syms -W "$unpacked/usr/bin/ondrivel")
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "the packaged binary is not bound at start (-z now)"
  grep -q GNU_RELRO <<<"$segments" || fail "the packaged binary has no RELRO segment"
  grep -q __stack_chk_fail <<<"$symbols" || fail "the packaged binary has no stack protector"
fi
# The package holds the very files validated above.
for path in usr/share/applications/ondrivel.desktop usr/share/man/man1/ondrivel.1.gz \
            ${metainfo:+usr/share/metainfo/$(basename "$metainfo")}; do
  cmp -s "$stage/$path" "$unpacked/$path" || fail "/$path differs between install and package"
done
cmp -s "$top/debian/copyright" "$unpacked/usr/share/doc/ondrivel/copyright" \
  || fail "the package's copyright file is not debian/copyright"
gzip -dc "$unpacked/usr/share/doc/ondrivel/changelog.gz" | cmp -s - "$top/debian/changelog" \
  || fail "the package's changelog is not debian/changelog"

# Installed by dpkg into a private root (the system's packages stand in for its dependencies),
# started through its menu entry's command line, and removed again without a trace.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1; then
  fail "dpkg cannot install the package: $(cat "$work/dpkg.log")"
else
  installed_desktop=$root/usr/share/applications/ondrivel.desktop
  exec_line=$(sed -n 's/^Exec=//p' "$installed_desktop")
  # The entry's command with --version in place of the file: it runs the installed program.
  read -r -a command <<<"${exec_line/\%f/--version}"
  command[0]=$root/usr/bin/${command[0]##*/}
  started=$("${command[@]}" 2>&1) || fail "the menu entry's command '${command[*]}' failed: $started"
  [ "$started" = "ondrivel $version" ] || fail "the menu entry's command printed '$started'"
  dpkg --root="$root" --force-not-root --purge ondrivel >"$work/dpkg.log" 2>&1 \
    || fail "dpkg cannot remove the package: $(cat "$work/dpkg.log")"
  left=$(cd "$root" && find . -mindepth 1 -not -path './var*' | head -5)
  [ -z "$left" ] || fail "removing the package leaves: $left"
fi

# The package as Debian's own checker sees it: every error and warning fails the check; the
# informational and pedantic notes are shown.
dsc=$work/deb/ondrivel_${version}.dsc
[ -f "$dsc" ] || { fail "scripts/package made no source package ondrivel_${version}.dsc"; dsc=; }
lintian_out=$(lintian --fail-on none --display-info --pedantic --no-cfg "$deb" ${dsc:+"$dsc"} 2>&1) \
  || fail "lintian could not check the package: $lintian_out"
lintian_out=$(grep -v '^running with root privileges' <<<"$lintian_out")
lintian_bad=$(grep -E '^[EW]: ' <<<"$lintian_out")
[ -z "$lintian_bad" ] || fail "lintian reports: $lintian_bad"
[ -z "$lintian_out" ] || echo "lintian notes: $lintian_out"

if [ "$failures" -ne 0 ]; then
  echo "$failures packaging check(s) failed"
  exit 1
fi
echo "packaging: the install tree, $(basename "$deb") (built twice to the same bytes) and the source package are complete and valid"
