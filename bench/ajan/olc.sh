#!/usr/bin/env bash
# Figures of the agent against the local development relay, run by hand (not in CI):
#   - time from process start to the "kayıt başarılı" log line (median, min, max of N runs; the
#     first start of a fresh home, which also makes the device key, is shown on its own),
#   - resident memory of an idle registered agent (VmRSS, VmHWM, threads; pmap -x summary),
#   - CPU used by the idle registered agent over a period (utime+stime from /proc/PID/stat, and
#     the run time and number of wake-ups of all its threads from /proc/PID/task/*/schedstat).
#
# Usage: bench/ajan/olc.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
#   BUILD_DIR defaults to build-bench (configure it with -DCMAKE_BUILD_TYPE=Release and build the
#   targets yorvel vori-relay); RUNS defaults to 20; IDLE_SECONDS to 60.
set -euo pipefail

kok=$(cd "$(dirname "$0")/../.." && pwd)
derleme=${1:-$kok/build-bench}
tekrar=${2:-20}
bosta=${3:-60}
yorvel=$derleme/src/ajan/yorvel
relay=$derleme/src/relay/vori-relay
for p in "$yorvel" "$relay"; do
  [[ -x $p ]] || { echo "bulunamadı: $p (önce derleyin)" >&2; exit 1; }
done

gecici=$(mktemp -d /tmp/yorvel-olc-XXXXXX)
relay_pid=
ajan_pid=
temizle() {
  [[ -n $ajan_pid ]] && kill "$ajan_pid" 2>/dev/null && wait "$ajan_pid" 2>/dev/null || true
  [[ -n $relay_pid ]] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$gecici"
}
trap temizle EXIT

# The relay, on free ports; its "hazir" line gives the address and the CA.
mkfifo "$gecici/relay.out"
"$relay" --veri "$gecici/relay" --dinle 127.0.0.1:0 --api 127.0.0.1:0 >"$gecici/relay.out" 2>"$gecici/relay.log" &
relay_pid=$!
exec 4<"$gecici/relay.out"
adres= ca=
while IFS= read -r -t 20 satir <&4; do
  if [[ $satir =~ ^hazir\ relay=([^ ]+)\ api=([^ ]+)\ ca=([^ ]+)$ ]]; then
    adres=${BASH_REMATCH[1]} ca=${BASH_REMATCH[3]}
    break
  fi
done
[[ -n $adres ]] || { echo "relay hazır olmadı" >&2; cat "$gecici/relay.log" >&2; exit 1; }
cat <&4 >/dev/null &

ev=$gecici/ev
mkdir -p "$ev/veri" "$ev/ayar" "$ev/calisma"
chmod 700 "$ev/calisma"
ajan_ortami=(env -u DISPLAY -u WAYLAND_DISPLAY -u HTTPS_PROXY -u https_proxy
  HOME="$ev" XDG_DATA_HOME="$ev/veri" XDG_CONFIG_HOME="$ev/ayar" XDG_RUNTIME_DIR="$ev/calisma"
  VORI_GELISTIRME=1 SSL_CERT_FILE="$ca")

# Starts the agent and waits for its registration line; sets ajan_pid and sure_ms.
kayda_kadar() {
  rm -f "$gecici/ajan.err"
  mkfifo "$gecici/ajan.err"
  local bas=$EPOCHREALTIME
  "${ajan_ortami[@]}" "$yorvel" --relay "$adres" 2>"$gecici/ajan.err" &
  ajan_pid=$!
  exec 5<"$gecici/ajan.err"
  local satir son=
  while IFS= read -r -t 30 satir <&5; do
    if [[ $satir == *'msg="kayıt başarılı"'* ]]; then
      son=$EPOCHREALTIME
      break
    fi
  done
  [[ -n $son ]] || { echo "ajan kaydolmadı" >&2; exit 1; }
  cat <&5 >/dev/null &  # keeps the log flowing until the agent ends
  exec 5<&-
  sure_ms=$(awk -v a="$bas" -v b="$son" 'BEGIN { printf "%.2f", (b - a) * 1000 }')
}

durdur() {
  kill -TERM "$ajan_pid"
  wait "$ajan_pid" 2>/dev/null || true
  ajan_pid=
}

echo "yorvel: $yorvel"
echo "relay:  $adres"
echo

kayda_kadar
echo "ilk başlatma (anahtar üretimiyle) → kayıt: ${sure_ms} ms"
durdur

sureler=()
for ((i = 0; i < tekrar; i++)); do
  kayda_kadar
  sureler+=("$sure_ms")
  durdur
done
printf '%s\n' "${sureler[@]}" | sort -g | awk -v n="$tekrar" '
  { v[NR] = $1 }
  END {
    med = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    printf "başlatma → \"kayıt başarılı\" (%d çalıştırma): ortanca %.2f ms, en az %.2f ms, en çok %.2f ms\n", n, med, v[1], v[n]
  }'
echo

kayda_kadar
sleep 2
durum=/proc/$ajan_pid/status
echo "boşta kayıtlı ajan (pid $ajan_pid):"
grep -E '^(VmRSS|VmHWM|RssAnon|RssFile|Threads):' "$durum" | sed 's/^/  /'
# Pss shares each file page among the processes that map it: the agent's own share of the libraries.
grep -E '^(Pss|Pss_Anon|Pss_File):' "/proc/$ajan_pid/smaps_rollup" | sed 's/^/  /'
echo "  pmap -x toplam ve en büyük RSS payları:"
pmap -x "$ajan_pid" | tail -1 | sed 's/^/    /'
pmap -x "$ajan_pid" | awk 'NR > 2 && $1 ~ /^[0-9a-f]+$/ { ad = $6; for (i = 7; i <= NF; i++) ad = ad " " $i; rss[ad] += $3 } END { for (k in rss) printf "%8d KiB  %s\n", rss[k], k }' |
  sort -rn | head -8 | sed 's/^/    /'

hz=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$ajan_pid/stat"; }
# Run time in nanoseconds and the number of times a thread was put on a CPU, over all threads.
zamanlama() { cat /proc/"$ajan_pid"/task/*/schedstat | awk '{ ns += $1; kez += $3 } END { print ns, kez }'; }
once=$(cpu)
read -r ns_once kez_once < <(zamanlama)
sleep "$bosta"
sonra=$(cpu)
read -r ns_sonra kez_sonra < <(zamanlama)
echo "  ${bosta} s boşta CPU (utime+stime): $((sonra - once)) tık ($(awk -v t=$((sonra - once)) -v hz="$hz" 'BEGIN { printf "%.0f", t * 1000 / hz }') ms)"
awk -v ns=$((ns_sonra - ns_once)) -v kez=$((kez_sonra - kez_once)) -v s="$bosta" \
  'BEGIN { printf "  %d s boşta çalışma süresi (schedstat): %.2f ms, %d kez CPU'"'"'ya alındı\n", s, ns / 1e6, kez }'
durdur
