#!/usr/bin/env bash
# register-reports [FOLDER]: makes the reports of an installation (FOLDER,
# by default the folder this script lies in) available to the user who runs
# it. Every report plug-in found one folder down is entered in the user's
# list of installed reports and every report server is registered, both in
# the user's registry file (or the one SONARIS_REGISTRY names). Running it
# again changes nothing; the installation itself is not written to.
set -euo pipefail
cd "${1:-$(dirname "$0")}"
if [ ! -x ./sninstall ] || [ ! -x ./regsvr32 ]; then
  echo "register-reports: no installation of the program in $(pwd) (sninstall and regsvr32 are missing)" >&2
  exit 1
fi
shopt -s nullglob
failed=0
# The report servers first: a plug-in creates its report server when it is
# loaded to be installed.
plugins=()
for lib in */*.so; do
  # regsvr32 answers 4 for a library without DllRegisterServer: no report
  # server, so a plug-in.
  rc=0
  (cd "$(dirname "$lib")" && ../regsvr32 /s "$(basename "$lib")") || rc=$?
  case $rc in
    0) ;;
    4) plugins+=("$lib") ;;
    *) echo "Could not register the server $lib" >&2
       failed=1 ;;
  esac
done
for lib in "${plugins[@]}"; do
  status=0
  out=$(./sninstall -s "$lib" 2>&1) || status=$?
  case $status in
    0|3) ;; # 3: neither a plug-in nor a server
    *) echo "Could not register the plug-in $lib: $out" >&2
       failed=1 ;;
  esac
done
exit $failed
