#!/usr/bin/env bash
# Checks what the host's loader relies on in the built plug-in: its SONAME and
# dependencies, the plain StartPlugin entry, one GNU-unique channel object with
# its guard per message type, every channel operation, and that nothing else is
# exported. Usage: check_symbols.sh path/to/libPemlo.so
set -euo pipefail

library=${1:?usage: check_symbols.sh path/to/libPemlo.so}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

dynamic=$(readelf -d "$library")
grep -q 'Library soname: \[libPemlo\.so\.0\]' <<<"$dynamic" || fail "SONAME is not libPemlo.so.0"
for needed in libFelkanCore.so.0 libTovrSimMod.so.0; do
  grep -qF "Shared library: [$needed]" <<<"$dynamic" || fail "no NEEDED entry for $needed"
done

symbols=$(nm -D --defined-only "$library")
awk '$2 == "T" && $3 == "StartPlugin"' <<<"$symbols" | grep -q . ||
  fail "StartPlugin is not a defined, exported function under its plain name"

messages=(
  messageGeom messageFelkanPlant messageFelkanPlantDelete messageFelkanElemDiameter
  messageFelkanGeomElemCone messageFelkanEndGeomBrancCone messageFelkanBeginGeomBrancCone
  messageFelkanComputingMonitoring messageFelkanElemGeometry messageFelkanElemPosition
  messageFelkanElemLength messageFelkanEndGeomCompute messageFelkanBeginGeomCompute
  messageFelkanHierarc messageFelkanDecompAxeLevel messageAxeRef
)
unique=$(awk '$2 == "u" { print $3 }' <<<"$symbols")
expected=()
for message in "${messages[@]}"; do
  object="ZN6Felkan8notifierI${#message}${message}E8instanceEvE2t_"
  expected+=("_Z$object" "_ZGV$object")
done
for symbol in "${expected[@]}"; do
  grep -qxF "$symbol" <<<"$unique" || fail "$symbol is not a defined GNU-unique (u) object"
done
# Any further unique object would be merged across every module of the process.
extra=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") <<<"$unique" || true)
[ -z "$extra" ] || fail "GNU-unique objects beyond the 32 channel objects and guards: $(tr '\n' ' ' <<<"$extra")"

# Nothing else is exported: every further default-visibility symbol could be
# interposed by, or interpose on, another module of the host's process.
operations=(
  "E8instanceEv" "EC1Ev" "EC2Ev" "ED1Ev" "ED2Ev"
  "E19register_subscriberEPNS_10subscriberIS1_EE" "E21unregister_subscriberEPNS_10subscriberIS1_EE"
  "E6notifyERKS1_PNS_8paramMsgEPv" "E17notify_subscriberEPNS_10subscriberIS1_EERKS1_PNS_8paramMsgE"
  "E29cull_unregistered_subscribersEv" "E17get_nb_subscriberEv" "E8get_lockEv" "E18get_subscriber_mapEv"
)
exported=(StartPlugin "${expected[@]}")
for message in "${messages[@]}"; do
  channel="6Felkan8notifierI${#message}${message}"
  for operation in "${operations[@]}"; do
    exported+=("_ZN$channel$operation")
  done
  exported+=("_ZNK${channel}E8get_lockEv" "_ZNK${channel}E18get_subscriber_mapEv")
done
defined=$(awk '{ print $NF }' <<<"$symbols")
while read -r symbol; do
  fail "exports $(c++filt "$symbol") ($symbol), which is neither the entry point nor a channel operation"
done < <(grep -vxF -f <(printf '%s\n' "${exported[@]}") <<<"$defined" || true)
while read -r symbol; do
  fail "does not export $(c++filt "$symbol") ($symbol)"
done < <(grep -vxF -f <(printf '%s\n' "$defined") <(printf '%s\n' "${exported[@]}") || true)

if [ "$failures" -ne 0 ]; then
  echo "$library: $failures check(s) failed" >&2
  exit 1
fi
echo "$library: SONAME, dependencies, StartPlugin, the 32 channel objects and the channel operations are in place, and nothing else is exported"
