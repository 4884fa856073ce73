#!/usr/bin/env bash
# Holds every symbol the built plug-in leaves for the host's libraries to resolve
# against the committed list of what those libraries offer; an import outside
# it would make the plug-in fail to load in the real host.
# Usage: check_host_imports.sh path/to/libPemlo.so path/to/host_imports.list
set -euo pipefail

library=${1:?usage: check_host_imports.sh LIBRARY LIST}
list=${2:?usage: check_host_imports.sh LIBRARY LIST}

allowed=$(grep -v '^#' "$list" | awk 'NF { print $1 }')
# Imports from the standard and C libraries carry their version (name@VERSION);
# the host's libraries version nothing. Left aside: the start files' weak hooks
# and the sanitizer runtimes of the instrumented builds.
imports=$(nm -D --undefined-only "$library" | awk '{ print $NF }' | grep -v '@' |
  grep -Ev '^(_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable|__gmon_start__)$' |
  grep -Ev '^__(asan|ubsan|tsan|lsan|sanitizer)_' || true)

failures=0
while read -r symbol; do
  [ -n "$symbol" ] || continue
  if ! grep -qxF "$symbol" <<<"$allowed"; then
    echo "FAIL: imports $(c++filt "$symbol") ($symbol), which the host's libraries do not offer" >&2
    failures=$((failures + 1))
  fi
done <<<"$imports"

if [ "$failures" -ne 0 ]; then
  echo "$library: $failures import(s) outside $list" >&2
  exit 1
fi
echo "$library: every host import is in $(basename "$list") ($(grep -c . <<<"$imports") imports)"
