#!/usr/bin/env bash
# The Debian packages from an already-built tree: cpack makes them (building nothing), then their
# control data, file lists, conffile, maintainer scripts and systemd unit are checked, and the
# packaged relay starts from the packaged configuration file. On a machine that runs systemd (and as
# root, with no vori-relay installed) the packages are also installed and the service started;
# elsewhere dpkg installs, removes and purges them in a folder of its own.
# Usage: paket_test.sh BUILD_FOLDER
set -uo pipefail
insa=$(cd "$1" && pwd)
hata=0
kotu() { echo "HATA: $*" >&2; hata=1; }

for p in src/relay/vori-relay src/relay/vori-operator src/ajan/yorvel; do
  [ -x "$insa/$p" ] || { echo "HATA: $insa/$p yok: önce programları derleyin" >&2; exit 1; }
done

gecici=$(mktemp -d)
relay_pid=
temizle() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null
  rm -rf "$gecici"
}
trap temizle EXIT

cpack -G DEB --config "$insa/CPackConfig.cmake" -B "$gecici/paket" >"$gecici/cpack.log" 2>&1 \
  || { cat "$gecici/cpack.log" >&2; exit 1; }
relay_deb=$(ls "$gecici"/paket/vori-relay_*.deb 2>/dev/null)
ajan_deb=$(ls "$gecici"/paket/yorvel_*.deb 2>/dev/null)
[ -f "$relay_deb" ] && [ -f "$ajan_deb" ] || { cat "$gecici/cpack.log" >&2; echo "HATA: paketler yok" >&2; exit 1; }

# Control data: names, the project's version (the agent's build version), shared-library dependencies.
surum=$("$insa/src/ajan/yorvel" --surum | awk '{print $2}')
for deb in "$relay_deb" "$ajan_deb"; do
  v=$(dpkg-deb -f "$deb" Version)
  [ "$v" = "${surum/-/.}" ] || kotu "$(basename "$deb"): sürüm $v, beklenen ${surum/-/.}"
  d=$(dpkg-deb -f "$deb" Depends)
  for k in libc6 libssl3; do
    [[ "$d" == *"$k ("* ]] || kotu "$(basename "$deb"): Depends'te $k yok: $d"
  done
done
[ "$(dpkg-deb -f "$relay_deb" Package)" = vori-relay ] || kotu "relay paketinin adı"
[ "$(dpkg-deb -f "$ajan_deb" Package)" = yorvel ] || kotu "ajan paketinin adı"

# Files: exactly these (folders aside), with these modes.
dosyalar() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $1, $6}' | sort; }
beklenen_relay="-rw-r--r-- ./etc/vori-relay/vori-relay.conf
-rw-r--r-- ./usr/lib/systemd/system/vori-relay.service
-rw-r--r-- ./usr/share/doc/vori-relay/KULLANIM.md
-rwxr-xr-x ./usr/bin/vori-operator
-rwxr-xr-x ./usr/bin/vori-relay"
[ "$(dosyalar "$relay_deb")" = "$(sort <<<"$beklenen_relay")" ] \
  || kotu "vori-relay dosyaları:"$'\n'"$(dosyalar "$relay_deb")"
[ "$(dosyalar "$ajan_deb")" = "-rwxr-xr-x ./usr/bin/yorvel" ] || kotu "yorvel dosyaları:"$'\n'"$(dosyalar "$ajan_deb")"

# The configuration file is a conffile; the maintainer scripts are shell that parses.
dpkg-deb -e "$relay_deb" "$gecici/kontrol"
[ "$(cat "$gecici/kontrol/conffiles")" = /etc/vori-relay/vori-relay.conf ] || kotu "conffiles: $(cat "$gecici/kontrol/conffiles")"
for s in postinst prerm postrm; do
  [ -x "$gecici/kontrol/$s" ] && sh -n "$gecici/kontrol/$s" || kotu "$s çalıştırılabilir ve geçerli değil"
done

# The unit: what a deployment relies on, and systemd's own check (with ExecStart pointing at the
# extracted program, since none is installed here).
kok="$gecici/kok"
dpkg-deb -x "$relay_deb" "$kok"
dpkg-deb -x "$ajan_deb" "$kok"
birim="$kok/usr/lib/systemd/system/vori-relay.service"
for satir in "ExecStart=/usr/bin/vori-relay --ayar /etc/vori-relay/vori-relay.conf" "DynamicUser=yes" \
  "StateDirectory=vori-relay" "ProtectSystem=strict" "NoNewPrivileges=yes" "Restart=on-failure" \
  "PrivateTmp=yes" "ProtectHome=yes" "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX" \
  "WantedBy=multi-user.target"; do
  grep -qxF "$satir" "$birim" || kotu "birimde yok: $satir"
done
grep -qxF "veri = /var/lib/vori-relay" "$kok/etc/vori-relay/vori-relay.conf" \
  || kotu "yapılandırmanın veri klasörü StateDirectory değil"
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/vori-relay|ExecStart=$kok/usr/bin/vori-relay|" "$birim" >"$gecici/vori-relay.service"
  cikti=$(systemd-analyze verify "$gecici/vori-relay.service" 2>&1) && [ -z "$cikti" ] \
    || kotu "systemd-analyze verify: $cikti"
else
  echo "systemd-analyze yok: birim systemd ile doğrulanmadı"
fi

# The packaged programs run, and the packaged relay starts from the packaged configuration file.
"$kok/usr/bin/vori-relay" --yardim | grep -q -- "--ayar DOSYA" || kotu "vori-relay --yardim --ayar'ı anmıyor"
"$kok/usr/bin/yorvel" --surum >/dev/null || kotu "paketteki yorvel --surum çalışmadı"
"$kok/usr/bin/vori-relay" --ayar "$kok/etc/vori-relay/vori-relay.conf" --veri "$gecici/veri" \
  --dinle 127.0.0.1:0 --api 127.0.0.1:0 >"$gecici/relay.out" 2>"$gecici/relay.err" &
relay_pid=$!
for _ in $(seq 100); do
  grep -q '^hazir ' "$gecici/relay.out" && break
  kill -0 "$relay_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q '^hazir relay=wss://127.0.0.1:' "$gecici/relay.out"; then
  "$kok/usr/bin/vori-operator" --veri "$gecici/veri" cihazlar >/dev/null || kotu "vori-operator relay'e ulaşamadı"
else
  kotu "paketteki relay paketteki ayarla başlamadı: $(cat "$gecici/relay.err")"
fi
kill "$relay_pid" && wait "$relay_pid" || kotu "relay SIGTERM ile temiz kapanmadı"
relay_pid=

# Installation and start under systemd, where the machine has it.
if [ ! -d /run/systemd/system ]; then
  # No service to start: dpkg installs into a folder of its own instead (the maintainer scripts run
  # outside it, with DPKG_ROOT naming it), then purges, which also deletes the data folder.
  hedef="$gecici/dpkg-kok"
  mkdir -p "$hedef/var/lib/dpkg/updates" "$hedef/var/lib/dpkg/info" && touch "$hedef/var/lib/dpkg/status"
  dp() { dpkg --root="$hedef" --force-depends --force-script-chrootless --force-not-root "$@" >>"$gecici/dpkg.log" 2>&1; }
  if dp -i "$relay_deb" "$ajan_deb"; then
    [ -x "$hedef/usr/bin/vori-relay" ] && [ -x "$hedef/usr/bin/yorvel" ] || kotu "dpkg programları kurmadı"
    dpkg --root="$hedef" -s vori-relay | grep -qx " /etc/vori-relay/vori-relay.conf [0-9a-f]*" \
      || kotu "dpkg ayar dosyasını conffile olarak kaydetmedi"
    mkdir -p "$hedef/var/lib/private/vori-relay" && touch "$hedef/var/lib/private/vori-relay/durum.json"
    dp -r vori-relay || kotu "dpkg -r: $(cat "$gecici/dpkg.log")"
    [ -f "$hedef/var/lib/private/vori-relay/durum.json" ] || kotu "kaldırma veri klasörünü sildi"
    [ -f "$hedef/etc/vori-relay/vori-relay.conf" ] || kotu "kaldırma ayar dosyasını sildi"
    dp -P vori-relay yorvel || kotu "dpkg -P: $(cat "$gecici/dpkg.log")"
    kalan=$(find "$hedef" -path "$hedef/var/lib/dpkg" -prune -o ! -type d -print)
    [ -z "$kalan" ] || kotu "temizlemeden sonra kalanlar: $kalan"
  else
    kotu "dpkg -i: $(cat "$gecici/dpkg.log")"
  fi
  echo "systemd çalışmıyor (/run/systemd/system yok): hizmet kurulup başlatılmadı; içerik, birim ve dpkg ile ayrı bir köke kurulum denetlendi"
elif [ "$(id -u)" != 0 ]; then
  echo "root değil: paketler kurulmadı, içerikleri ve birim denetlendi"
elif dpkg-query -W -f '${Status}' vori-relay 2>/dev/null | grep -q installed; then
  echo "vori-relay bu makinede zaten kurulu: dokunulmadı, içerik ve birim denetlendi"
else
  if dpkg -i "$relay_deb" "$ajan_deb" >"$gecici/dpkg.log" 2>&1; then
    systemctl is-active -q vori-relay.service && kotu "kurulum hizmeti başlattı"
    systemctl start vori-relay.service || kotu "hizmet başlamadı: $(systemctl status vori-relay.service)"
    for _ in $(seq 100); do [ -s /var/lib/vori-relay/api-adresi ] && break; sleep 0.1; done
    systemctl is-active -q vori-relay.service || kotu "hizmet çalışmıyor: $(systemctl status vori-relay.service)"
    vori-operator --veri /var/lib/vori-relay cihazlar >/dev/null || kotu "kurulu relay'e vori-operator ulaşamadı"
    pid=$(systemctl show -p MainPID --value vori-relay.service)
    [ "$pid" -gt 0 ] && [ "$(stat -c %u "/proc/$pid")" != 0 ] || kotu "hizmet root olarak ya da hiç çalışmıyor"
  else
    kotu "kurulum ya da başlatma: $(cat "$gecici/dpkg.log")"
  fi
  dpkg --purge vori-relay yorvel >/dev/null 2>&1 || kotu "paketler kaldırılamadı"
fi

[ "$hata" = 0 ] && echo "paketler tamam: $(basename "$relay_deb") $(basename "$ajan_deb")"
exit "$hata"
