#!/usr/bin/env bash
# Installs into a scratch home folder (the per-user layout) and a scratch
# prefix (the system's layout), checks the files, then removes them again:
# exactly what was installed goes, a neighbouring plug-in stays.
#
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }

# Per user and system-wide, the same files in each layout's folders.
check() {
  local top=$1 vst3=$2 lv2=$3 lib=$4 bin=$5 share=$6
  local want
  want=$(sort <<EOF
$vst3/Vellumet.vst3/Contents/x86_64-linux/Vellumet.so
$vst3/Vellumet.vst3/Contents/x86_64-linux/vellumet-webview
$lv2/Other.lv2/manifest.ttl
$lv2/Vellumet.lv2/libVellumet.so
$lv2/Vellumet.lv2/dsp.ttl
$lv2/Vellumet.lv2/manifest.ttl
$lv2/Vellumet.lv2/ui.ttl
$lv2/Vellumet.lv2/vellumet-webview
$lib/Vellumet
$lib/vellumet-webview
$bin/vellumet
$bin/vellumet-render
$share/applications/vellumet.desktop
$share/icons/hicolor/scalable/apps/vellumet.svg
$share/vellumet/installed-files
EOF
)
  local got
  got=$(files_under "$top")
  [ "$got" = "$want" ] || fail "installed files under $top differ:
$(diff <(echo "$want") <(echo "$got"))"

  [ "$(readlink -f "$top/$bin/vellumet")" = "$(readlink -f "$top/$lib/Vellumet")" ] ||
    fail "$bin/vellumet does not lead to the stand-alone app"
  for exe in "$lib/Vellumet" "$lib/vellumet-webview" "$bin/vellumet-render" \
             "$vst3/Vellumet.vst3/Contents/x86_64-linux/vellumet-webview" "$lv2/Vellumet.lv2/vellumet-webview"; do
    [ -x "$top/$exe" ] || fail "$exe is not executable"
  done
  grep -qx "Exec=$top/$bin/vellumet" "$top/$share/applications/vellumet.desktop" ||
    fail "the desktop entry does not start $top/$bin/vellumet: $(grep Exec "$top/$share/applications/vellumet.desktop")"
  grep -qx "Icon=vellumet" "$top/$share/applications/vellumet.desktop" || fail "the desktop entry names no icon"
  # The installed renderer runs.
  "$top/$bin/vellumet-render" --help | grep -q '^usage: vellumet-render' || fail "the installed renderer does not start"
}

# Another plug-in already there must survive the removal.
other() { mkdir -p "$1/Other.lv2" && echo '# another plug-in' > "$1/Other.lv2/manifest.ttl"; }

# Removal leaves only what was there before.
removed() {
  local top=$1 lv2=$2
  local got
  got=$(files_under "$top")
  [ "$got" = "$lv2/Other.lv2/manifest.ttl" ] || fail "left after removal under $top:
$got"
  if find "$top" -depth -type d -iname '*vellumet*' | grep -q .; then
    fail "folders of ours left: $(find "$top" -type d -iname '*vellumet*')"
  fi
}

# Per user: the home folder is the prefix.
home=$scratch/home
other "$home/.lv2"
HOME=$home VELLUMET_BUILD_DIR=$build "$src/scripts/install.sh" --no-build >/dev/null
check "$home" .vst3 .lv2 .local/lib/vellumet .local/bin .local/share
# Installing again is harmless and the record does not grow.
lines=$(wc -l < "$home/.local/share/vellumet/installed-files")
HOME=$home VELLUMET_BUILD_DIR=$build "$src/scripts/install.sh" --no-build >/dev/null
[ "$(wc -l < "$home/.local/share/vellumet/installed-files")" = "$lines" ] || fail "a second install grew the record"
HOME=$home "$src/scripts/install.sh" --uninstall >/dev/null
removed "$home" .lv2

# System-wide layout under another prefix (for /usr: --system).
prefix=$scratch/usr
other "$prefix/lib/lv2"
HOME=$scratch/elsewhere VELLUMET_BUILD_DIR=$build "$src/scripts/install.sh" --no-build --prefix "$prefix" >/dev/null
check "$prefix" lib/vst3 lib/lv2 lib/vellumet bin share
HOME=$scratch/elsewhere "$src/scripts/install.sh" --prefix "$prefix" --uninstall >/dev/null
removed "$prefix" lib/lv2

echo "installed and removed per user and under a prefix"
