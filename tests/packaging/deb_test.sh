#!/usr/bin/env bash
# The Debian package, as a user's machine would get it.
#
#   deb_test.sh make SOURCE_DIR BUILD_DIR OUT    builds it into OUT and unpacks it into OUT/root
#   deb_test.sh check OUT VERSION                its files, version and dependencies
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }

case $1 in
make)
  src=$2 build=$3 out=$4
  rm -rf "$out"
  VELLUMET_BUILD_DIR=$build "$src/scripts/package.sh" --no-build --out "$out"
  debs=("$out"/vellumet_*_amd64.deb)
  [ ${#debs[@]} = 1 ] || fail "expected one package, got: ${debs[*]}"
  dpkg-deb -x "${debs[0]}" "$out/root"
  ;;
check)
  out=$2 version=$3
  deb=$(echo "$out"/vellumet_*_amd64.deb)
  want=$(sort <<'EOF'
usr/bin/vellumet
usr/bin/vellumet-render
usr/lib/lv2/Vellumet.lv2/libVellumet.so
usr/lib/lv2/Vellumet.lv2/dsp.ttl
usr/lib/lv2/Vellumet.lv2/manifest.ttl
usr/lib/lv2/Vellumet.lv2/ui.ttl
usr/lib/lv2/Vellumet.lv2/vellumet-webview
usr/lib/vellumet/Vellumet
usr/lib/vellumet/vellumet-webview
usr/lib/vst3/Vellumet.vst3/Contents/x86_64-linux/Vellumet.so
usr/lib/vst3/Vellumet.vst3/Contents/x86_64-linux/vellumet-webview
usr/share/applications/vellumet.desktop
usr/share/icons/hicolor/scalable/apps/vellumet.svg
EOF
)
  got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  [ "$got" = "$want" ] || fail "the package's files differ:
$(diff <(echo "$want") <(echo "$got"))"

  # Everything in /usr is root's, and the programs can be run.
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' || fail "files not owned by root"
  for exe in usr/lib/vellumet/Vellumet usr/lib/vellumet/vellumet-webview usr/bin/vellumet-render; do
    [ -x "$out/root/$exe" ] || fail "$exe is not executable"
  done
  [ "$(readlink "$out/root/usr/bin/vellumet")" = ../lib/vellumet/Vellumet ] || fail "usr/bin/vellumet is not the app's link"
  grep -qx 'Exec=/usr/bin/vellumet' "$out/root/usr/share/applications/vellumet.desktop" || fail "the desktop entry's command"

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = vellumet ] || fail "package name $(field Package)"
  [ "$(field Architecture)" = amd64 ] || fail "architecture $(field Architecture)"
  [ "$(field Version)" = "$version" ] || fail "version $(field Version), not the project's $version"
  depends=$(field Depends)
  # From the binaries themselves: the helper's WebKitGTK and GTK, and the C and C++ runtimes.
  names=$(tr ',' '\n' <<< "$depends" | awk '{ print $1 }')
  for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libc6 libstdc++6; do
    grep -qxF "$lib" <<< "$names" || fail "Depends lacks $lib: $depends"
  done
  # JACK is loaded only when it is there.
  grep -q jack <<< "$depends" && fail "JACK is a dependency: $depends"
  grep -q libjack-jackd2-0 <<< "$(field Recommends)" || fail "JACK is not recommended: $(field Recommends)"
  echo "package $(basename "$deb"): $(wc -l <<< "$got") files; Depends: $depends"
  ;;
*)
  fail "usage: deb_test.sh make|check ..."
  ;;
esac
