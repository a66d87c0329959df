#!/usr/bin/env bash
# Completes the staged installation in build/stage for a user: registers
# its report plug-ins and report servers in the user's registry file (or
# the one named by SONARIS_REGISTRY).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/register-reports.sh" "$here/../build/stage" || true
