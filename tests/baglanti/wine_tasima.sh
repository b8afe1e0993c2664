#!/usr/bin/env bash
# Runs the transport contract suite of the Windows test program under Wine against Linux peers:
# the steerable far end (karsi_uc) and the development relay (vori-relay) of a Linux build, on
# loopback. Their certificate authorities are trusted in the Wine prefix for the run only.
# Usage: wine_tasima.sh LINUX_BUILD_DIR tasima_test.exe wine_arac.exe
set -euo pipefail
insa=$1 exe=$2 arac=$3
wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
gecici=$(mktemp -d)
pidler=()
kokler=()
temizle() {
  for k in "${kokler[@]}"; do "$wine" "$arac" kok-sil "$k" || true; done
  for p in "${pidler[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$gecici"
}
trap temizle EXIT

# Each peer prints one "hazir ..." line when it listens; wait for it (at most 30 s).
hazir_bekle() {  # output file
  for _ in $(seq 300); do
    grep -q '^hazir ' "$1" 2>/dev/null && { grep '^hazir ' "$1"; return 0; }
    sleep 0.1
  done
  echo "hazır olmadı: $1" >&2; cat "$1" >&2; return 1
}
alan() {  # line, key
  sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"
}
windows_yolu() { printf 'Z:%s' "${1//\//\\}"; }

mkfifo "$gecici/girdi"
"$insa/tests/baglanti/karsi_uc" <"$gecici/girdi" >"$gecici/karsi.log" 2>&1 &
pidler+=($!)
exec 3>"$gecici/girdi"  # the far end serves while this stays open
"$insa/src/relay/vori-relay" --veri "$gecici/relay" --dinle 127.0.0.1:0 --api 127.0.0.1:0 >"$gecici/relay.log" 2>&1 &
pidler+=($!)

karsi=$(hazir_bekle "$gecici/karsi.log")
relay=$(hazir_bekle "$gecici/relay.log")
relay_adres=$(alan "$relay" relay)

for k in "$(windows_yolu "$(alan "$karsi" ca)")" "$(windows_yolu "$(alan "$relay" ca)")"; do
  "$wine" "$arac" kok-ekle "$k"
  kokler+=("$k")
done
export YORVEL_TEST_KARSI=$(alan "$karsi" karsi)
export YORVEL_TEST_SESSIZ=$(alan "$karsi" sessiz)
export YORVEL_TEST_VEKIL=$(alan "$karsi" vekil)
export YORVEL_TEST_RELAY=${relay_adres/127.0.0.1/localhost}
"$wine" "$exe" --gtest_filter='Uclar/TasimaTest.*'
