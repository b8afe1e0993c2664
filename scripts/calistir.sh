#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the agent and the development relay, starts the relay and
# an agent against it. The agent shows its access code in its window (on a desktop) and, because of
# --kod, on this console too. Ctrl-C ends both.
#   scripts/calistir.sh [extra yorvel flags...]
set -euo pipefail
kok="$(cd "$(dirname "$0")/.." && pwd)"
cd "$kok"

bash scripts/paketleri-kur.sh
cmake -S . -B build-calistir -G Ninja -DCMAKE_BUILD_TYPE=Release -DYORVEL_TESTLER=OFF >/dev/null
ninja -C build-calistir yorvel vori-relay vori-operator

veri="${XDG_DATA_HOME:-$HOME/.local/share}/vori-relay"
mkdir -p "$veri"
gunluk="$veri/relay.log"
relay=build-calistir/src/relay/vori-relay

# On an empty database, a first yonetici (with TOTP, as every yonetici has); its one-time password
# is shown this once and kept nowhere in clear.
ilk_giris=""
if [ "$("$relay" operator listele --veri "$veri" | wc -l)" -le 1 ]; then
  ilk_giris="$("$relay" operator ekle yonetici --rol yonetici --gorunen-ad "Yönetici" --veri "$veri")"
fi
fifo="$(mktemp -u)"
mkfifo "$fifo"
"$relay" --veri "$veri" --dinle 127.0.0.1:0 --api 127.0.0.1:0 >"$fifo" 2>"$gunluk" &
relay_pid=$!
trap 'kill "$relay_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT

hazir=""
while IFS= read -r satir; do
  case "$satir" in hazir\ *) hazir="$satir"; break ;; esac
done <"$fifo"
cat "$fifo" >/dev/null &
[ -n "$hazir" ] || { echo "the relay did not start; see $gunluk" >&2; exit 1; }
relay_url="$(sed -n 's/.* relay=\([^ ]*\).*/\1/p' <<<"$hazir")"
ca="$(sed -n 's/.* ca=\([^ ]*\).*/\1/p' <<<"$hazir")"

api_url="$(sed -n 's/.* api=\([^ ]*\).*/\1/p' <<<"$hazir")"

cat <<TXT
development relay: $relay_url (log: $gunluk)
operator client:   $kok/build-calistir/src/relay/vori-operator --veri $veri cihazlar
web console:       $api_url/
TXT
if [ -n "$ilk_giris" ]; then
  parola="$(sed -n 's/^parola: //p' <<<"$ilk_giris")"
  totp="$(sed -n 's/^totp: //p' <<<"$ilk_giris")"
  cat <<TXT

first operator (shown only now; keep the password and add the TOTP URI to an authenticator app):
  name:               yonetici (role yonetici)
  one-time password:  $parola
  TOTP (otpauth URI): $totp
  log in:             in the web console at $api_url/ (name, password, the app's 6-digit code),
                      or POST $api_url/v1/giris {"ad":"yonetici","parola":"...","totp":"<6 digits>"}
  a token for vori-operator and scripts: $kok/$relay operator jeton yonetici --veri $veri
TXT
fi
VORI_GELISTIRME=1 SSL_CERT_FILE="$ca" build-calistir/src/ajan/yorvel --relay "$relay_url" --kod "$@"
