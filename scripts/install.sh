#!/usr/bin/env bash
# Installs the VST3 and LV2 plug-ins, the stand-alone app (with its desktop
# entry and icon) and the renderer, building them first; or removes exactly
# what an earlier run installed there.
#
#   scripts/install.sh                 for you: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share
#   scripts/install.sh --system        for everyone: /usr/lib/vst3, /usr/lib/lv2, /usr/bin, /usr/share
#   scripts/install.sh --prefix DIR    the system's layout under DIR
#   ... --uninstall                    removes what was installed there
#   ... --no-build                     installs what the build folder already holds
#
# The list of installed files is kept beside them (share/vellumet/installed-files),
# so removal needs no build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUMET_BUILD_DIR:-$root/build}

prefix=$HOME
where=      # the options that name the same place again, for removal
uninstall=0
build_first=1
while [ $# -gt 0 ]; do
  case $1 in
    --system) prefix=/usr; where=' --system' ;;
    --prefix) prefix=${2:?--prefix needs a folder}; where=" --prefix $2"; shift ;;
    --prefix=*) prefix=${1#--prefix=}; where=" $1" ;;
    --uninstall) uninstall=1 ;;
    --no-build) build_first=0 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
prefix=$(realpath -m "$prefix")

# The same choice of layout as the build's install step makes.
if [ "$prefix" = "$(realpath -m "$HOME")" ] && [ -z "${DESTDIR:-}" ]; then
  share=$prefix/.local/share
else
  share=$prefix/share
fi
record=$share/vellumet/installed-files

if [ $uninstall = 1 ]; then
  if [ ! -f "$record" ]; then
    echo "install: nothing of Vellumet's is recorded under $prefix"
    exit 0
  fi
  mapfile -t files < "$record"
  files+=("$record")
  for f in "${files[@]}"; do
    [ -n "$f" ] || continue
    rm -f -- "$f"
    # Folders of our own go when they are empty; shared ones (~/.lv2, bin, ...) stay.
    d=$(dirname -- "$f")
    while [[ $d == */Vellumet.vst3 || $d == */Vellumet.vst3/* || $d == */Vellumet.lv2 ||
             $d == */Vellumet.lv2/* || $d == */vellumet ]]; do
      rmdir -- "$d" 2>/dev/null || break
      d=$(dirname -- "$d")
    done
  done
  echo "install: removed ${#files[@]} files from $prefix"
  exit 0
fi

if [ $build_first = 1 ]; then
  "$root/scripts/build.sh" Vellumet_All vellumet-render
fi
cmake --install "$build" --prefix "$prefix"

# Kept as the union with an earlier record, so that files an older version
# installed are removed too.
mkdir -p "$(dirname "$record")"
touch "$record"
sort -u "$record" "$build/install_manifest.txt" > "$record.new"
mv "$record.new" "$record"
echo "install: $(wc -l < "$record") files under $prefix; to remove them: scripts/install.sh$where --uninstall"
