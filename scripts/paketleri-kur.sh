#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the development relay need.
set -euo pipefail
cd "$(dirname "$0")"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2046
$SUDO apt-get install -y -qq $(grep -v '^#' paketler.txt) >/dev/null
# The console's browser suite drives Debian's chromium with playwright-core (installed with the
# machine's own Node.js and npm; Debian's npm package conflicts with a newer Node.js), at the version
# tests/konsol/package-lock.json pins (no browser is downloaded: it uses /usr/bin/chromium).
(cd ../tests/konsol && npm ci --no-audit --no-fund >/dev/null)
