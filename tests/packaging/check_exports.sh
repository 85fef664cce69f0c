#!/usr/bin/env bash
# Fails unless BINARY exports exactly the symbols named after it (what its
# dynamic symbol table defines), and unless every shared library it records
# is one it calls.
#
#   check_exports.sh BINARY SYMBOL...
set -euo pipefail
binary=$1
shift
expected=$(printf '%s\n' "$@" | sort)
actual=$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort)
status=0
if [ "$actual" != "$expected" ]; then
  echo "$binary exports what it should not, or lacks an entry point:"
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^> /  exported: /p; s/^< /  missing:  /p'
  status=1
fi
# ldd -u names recorded libraries that no symbol of the binary binds to.
unused=$(ldd -u -r "$binary" 2>/dev/null | awk '/^\t/ { print $1 }' || true)
if [ -n "$unused" ]; then
  echo "$binary records libraries it does not use:"
  echo "$unused" | sed 's/^/  /'
  status=1
fi
[ $status = 0 ] && echo "$binary exports only: $(echo $actual)"
exit $status
