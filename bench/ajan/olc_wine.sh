#!/usr/bin/env bash
# The Windows agent's figures under Wine against the local development relay, run by hand (not in
# CI), beside bench/ajan/olc.sh for Linux:
#   - time from process start to the "kayıt başarılı" log line (median, min, max of N runs, after
#     one warm-up start that also makes the device key; the wineserver is kept running),
#   - working set of an idle registered agent (GetProcessMemoryInfo, read by wine_arac),
#   - the size of yorvel.exe.
# The relay's certificate authority is trusted in the Wine prefix for the run only.
#
# Usage: bench/ajan/olc_wine.sh WIN_BUILD_DIR LINUX_BUILD_DIR [RUNS] [IDLE_SECONDS]
#   WIN_BUILD_DIR: a mingw build with the targets yorvel and wine_arac; LINUX_BUILD_DIR: one with
#   vori-relay. RUNS defaults to 20, IDLE_SECONDS to 30.
set -euo pipefail

win=$1 linux=$2 tekrar=${3:-20} bosta=${4:-30}
wine=${WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all
exe=$win/src/ajan/yorvel.exe arac=$win/tests/baglanti/wine_arac.exe relay=$linux/src/relay/vori-relay
for p in "$exe" "$arac" "$relay"; do [[ -f $p ]] || { echo "bulunamadı: $p" >&2; exit 1; }; done

gecici=$(mktemp -d /tmp/yorvel-olc-wine-XXXXXX)
relay_pid= ajan_pid= kok=
temizle() {
  [[ -n $ajan_pid ]] && kill -9 "$ajan_pid" 2>/dev/null || true
  [[ -n $kok ]] && "$wine" "$arac" kok-sil "$kok" || true
  [[ -n $relay_pid ]] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$gecici"
}
trap temizle EXIT

/usr/lib/wine/wineserver -p
"$relay" --veri "$gecici/relay" --dinle 127.0.0.1:0 --api 127.0.0.1:0 >"$gecici/relay.out" 2>"$gecici/relay.log" &
relay_pid=$!
for _ in $(seq 200); do grep -q '^hazir ' "$gecici/relay.out" && break; sleep 0.1; done
satir=$(grep '^hazir ' "$gecici/relay.out") || { echo "relay hazır olmadı" >&2; exit 1; }
adres=$(sed -n 's/.* relay=\([^ ]*\).*/\1/p' <<<"$satir")
adres=${adres/127.0.0.1/localhost}  # WinHTTP checks the name; the certificate carries localhost
ca=$(sed -n 's/.* ca=\([^ ]*\).*/\1/p' <<<"$satir")
kok="Z:${ca//\//\\}"
"$wine" "$arac" kok-ekle "$kok"

# Starts the agent and waits for its registration line; sets ajan_pid and sure_ms.
kayda_kadar() {
  rm -f "$gecici/ajan.err"
  mkfifo "$gecici/ajan.err"
  local bas=$EPOCHREALTIME
  env -u HTTPS_PROXY -u https_proxy -u DISPLAY VORI_GELISTIRME=1 "$wine" "$exe" --relay "$adres" 2>"$gecici/ajan.err" &
  ajan_pid=$!
  exec 5<"$gecici/ajan.err"
  local s son=
  while IFS= read -r -t 60 s <&5; do
    if [[ $s == *'msg="kayıt başarılı"'* ]]; then son=$EPOCHREALTIME; break; fi
  done
  [[ -n $son ]] || { echo "ajan kaydolmadı" >&2; exit 1; }
  cat <&5 >/dev/null &
  exec 5<&-
  sure_ms=$(awk -v a="$bas" -v b="$son" 'BEGIN { printf "%.2f", (b - a) * 1000 }')
}
durdur() {
  kill -TERM "$ajan_pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$ajan_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$ajan_pid" 2>/dev/null || true
  wait "$ajan_pid" 2>/dev/null || true
  ajan_pid=
}

kayda_kadar
echo "ilk başlatma (ısınma, anahtar üretimi): ${sure_ms} ms"
durdur
sureler=()
for _ in $(seq "$tekrar"); do
  kayda_kadar
  sureler+=("$sure_ms")
  durdur
done
printf '%s\n' "${sureler[@]}" | sort -n | awk '{ a[NR] = $1 } END {
  m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
  printf "başlangıç → kayıt başarılı (%d koşu): ortanca %.1f ms, en az %.1f ms, en çok %.1f ms\n", NR, m, a[1], a[NR] }'

kayda_kadar
sleep "$bosta"
echo "boşta kayıtlı ajan (${bosta} s sonra): $("$wine" "$arac" bellek yorvel.exe)"
durdur
echo "yorvel.exe: $(stat -c %s "$exe") bayt"
