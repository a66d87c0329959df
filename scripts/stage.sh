#!/usr/bin/env bash
# stage.sh [STAGE]: completes a staged installation (by default build/stage)
# for running it from this checkout: registers its report plug-ins and
# report servers in a registry file of the staging's own, beside the stage
# (STAGE/../run/HKEY_CURRENT_USER.reg), or in the one SONARIS_REGISTRY
# names. The account's own registry file belongs to the installation the
# account uses and is never written here, so a second checkout cannot
# take its reports away. Prints the path of the registry file written.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stage="$(cd "${1:-$here/../build/stage}" && pwd)"
export SONARIS_REGISTRY="${SONARIS_REGISTRY:-$(dirname "$stage")/run/HKEY_CURRENT_USER.reg}"
mkdir -p "$(dirname "$SONARIS_REGISTRY")"
"$here/register-reports.sh" "$stage" >&2 || true
echo "$SONARIS_REGISTRY"
