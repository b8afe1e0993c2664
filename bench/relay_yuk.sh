#!/bin/bash
# Starts vori-relay in a temporary folder pinned to core 0, holds N agents against it with relay_yuk
# pinned to core 1, and prints the figures; a fresh relay for every N.
#   bench/relay_yuk.sh [BUILD_FOLDER] [N ...]      (defaults: build-test, 1000 5000 20000)
# The build folder needs -DYORVEL_BENCH=ON and the targets vori-relay and relay_yuk.
set -euo pipefail
kok=$(cd "$(dirname "$0")/.." && pwd)
derleme=${1:-$kok/build-test}
shift || true
sayilar=("$@")
[ ${#sayilar[@]} -eq 0 ] && sayilar=(1000 5000 20000)
relay=$derleme/src/relay/vori-relay
uretec=$derleme/bench/relay_yuk
istek=${ISTEK:-200}  # operator requests measured while the agents idle

# Both processes take the hard limit of descriptors; the relay needs one per agent and a few of its
# own (listeners, database, log), the generator one per agent.
ulimit -n "$(ulimit -Hn)"
sert=$(ulimit -Hn)
pay=64
echo "dosya_siniri_sert=$sert cekirdek=$(nproc)"

for n in "${sayilar[@]}"; do
  if [ "$n" -gt $((sert - pay)) ]; then
    echo "# N=$n istendi: dosya tanıtıcısı sınırı $sert (sert sınır, yükseltilemiyor); N=$((sert - pay)) ölçülüyor"
    n=$((sert - pay))
  fi
  gecici=$(mktemp -d)
  taskset -c 0 "$relay" --veri "$gecici" --dinle 127.0.0.1:0 --api 127.0.0.1:0 \
    --en-cok-cihaz $((n + 100)) --en-cok-anahtar $((n + 100)) --en-cok-baglanti $((n + 100)) \
    >"$gecici/cikti" 2>"$gecici/gunluk" &
  pid=$!
  for _ in $(seq 100); do
    grep -q '^hazir ' "$gecici/cikti" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's|^hazir relay=wss://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$gecici/cikti")
  if [ -z "$port" ]; then
    echo "relay başlamadı:"; cat "$gecici/gunluk"; kill "$pid" 2>/dev/null; exit 1
  fi
  echo "== N=$n"
  taskset -c 1 "$uretec" --pid "$pid" --port "$port" --ca "$gecici/ca.pem" --n "$n" \
    --veri "$gecici" --istek "$istek" || echo "# relay_yuk: bütün ajanlar kayıt olamadı"
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$gecici"
done
