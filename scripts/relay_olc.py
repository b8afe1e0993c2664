#!/usr/bin/env python3
"""Figures of a vori-relay binary: registrations per second and resident memory per idle connection.

  python3 scripts/relay_olc.py build-test/src/relay/vori-relay [KAYIT=300] [BAGLANTI=200]

Registrations come from many loopback source addresses (127.0.0.2 ...) so that the per-source budget
does not set the pace; every registration is a fresh TCP + TLS + WebSocket connection. Memory is the
relay's VmRSS before and after opening idle connections (unregistered, then registered)."""
import base64, json, os, re, shutil, signal, socket, ssl, struct, subprocess, sys, tempfile, time

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives import serialization


class Ws:
    def __init__(self, port, kaynak):
        s = socket.socket()
        s.bind(("127.0.0.%d" % (2 + kaynak % 250), 0))
        s.connect(("127.0.0.1", port))
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        self.s = ctx.wrap_socket(s)
        anahtar = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall(("GET /vori/ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (port, anahtar)).encode())
        yanit = b""
        while b"\r\n\r\n" not in yanit:
            yanit += self.s.recv(4096)
        assert b" 101 " in yanit.split(b"\r\n")[0], yanit

    def gonder(self, nesne):
        veri = json.dumps(nesne, separators=(",", ":")).encode()
        maske = os.urandom(4)
        n = len(veri)
        bas = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
        self.s.sendall(bas + maske + bytes(b ^ maske[i % 4] for i, b in enumerate(veri)))

    def tam(self, n):
        b = b""
        while len(b) < n:
            p = self.s.recv(n - len(b))
            if not p:
                raise EOFError
            b += p
        return b

    def oku(self):
        b0, b1 = self.tam(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", self.tam(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self.tam(8))[0]
        return json.loads(self.tam(n))

    def kayit_ol(self, ozel):
        pub = ozel.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        self.gonder({"tip": "kayit", "proto": 1, "pubkey": base64.b64encode(pub).decode(), "platform": "windows",
                     "ad": "PC-OLCUM", "surum": "1.0.0", "yetenekler": None, "anahtar_ozeti": "", "ui": False})
        m = self.oku()
        if m.get("tip") != "meydan":
            return False
        mesaj = b"\x00".join([b"vori-meydan-imzasi-v1", base64.b64decode(m["nonce"]), b"127.0.0.1", m["zaman"].encode()])
        self.gonder({"tip": "imza", "imza": base64.b64encode(ozel.sign(mesaj)).decode()})
        return self.oku().get("tip") == "kayit_ok"


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def main():
    program = sys.argv[1]
    kayit = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    baglanti = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    veri = tempfile.mkdtemp(prefix="relay-olcum-")
    p = subprocess.Popen([program, "--veri", veri, "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = None
        for satir in p.stdout:
            m = re.search(r"hazir relay=wss://127\.0\.0\.1:(\d+)/", satir)
            if m:
                port = int(m.group(1))
                break
        anahtarlar = [Ed25519PrivateKey.generate() for _ in range(kayit)]
        for tur in ("yeni anahtarlar", "bilinen anahtarlar"):
            basla = time.monotonic()
            tamam = 0
            for i, a in enumerate(anahtarlar):
                w = Ws(port, i)
                tamam += w.kayit_ol(a)
                w.s.close()
            sure = time.monotonic() - basla
            print("kayit %s: %d/%d basarili, %.0f kayit/s" % (tur, tamam, kayit, tamam / sure))
        for kayitli in (False, True):
            once = rss_kb(p.pid)
            acik = []
            for i in range(baglanti):
                w = Ws(port, i)
                if kayitli:
                    w.kayit_ol(anahtarlar[i % kayit])
                acik.append(w)
            time.sleep(0.3)
            sonra = rss_kb(p.pid)
            print("bellek %s bosta baglanti: %d baglanti, %.1f KiB/baglanti (VmRSS %d -> %d KiB)" %
                  ("kayitli" if kayitli else "kayitsiz", baglanti, (sonra - once) / baglanti, once, sonra))
            for w in acik:
                w.s.close()
            time.sleep(0.5)
    finally:
        p.send_signal(signal.SIGTERM)
        p.wait()
        shutil.rmtree(veri, ignore_errors=True)


if __name__ == "__main__":
    main()
