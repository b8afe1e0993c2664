// The operator console in a real browser (Debian's chromium, driven by playwright-core) against a
// real vori-relay and a real yorvel agent on this display, whose consent box is answered here as a
// user would answer it: with the keyboard. Needs VORI_RELAY, YORVEL (the programs) and DISPLAY;
// screenshots of the main pages go to $KONSOL_GORUNTU (default: a temporary folder).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { createHmac } from "node:crypto";
import { mkdtempSync, mkdirSync, readFileSync, chmodSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const RELAY = process.env.VORI_RELAY;
const YORVEL = process.env.YORVEL;
const kok = mkdtempSync(join(tmpdir(), "konsol-"));
const goruntu = process.env.KONSOL_GORUNTU || join(kok, "goruntu");
mkdirSync(goruntu, { recursive: true });
const cocuklar = [];
let api, ca, relayAdresi, kod, tarayici;
const hesaplar = {};

function calistir(arg) { return execFileSync(RELAY, arg, { encoding: "utf8" }); }

// Starts a program and waits for a line of its standard output matching `desen`.
function baslat(komut, arg, ortam, desen) {
  const c = spawn(komut, arg, { env: ortam, stdio: ["ignore", "pipe", "pipe"] });
  cocuklar.push(c);
  let cikti = "", hata = "";
  c.stderr.on("data", (d) => { hata += d; });
  c.gunluk = () => hata;
  return new Promise((coz, reddet) => {
    const zaman = setTimeout(() => reddet(new Error(`${komut} hazır olmadı:\n${cikti}\n${hata}`)), 30000);
    c.stdout.on("data", (d) => {
      cikti += d;
      const m = cikti.match(desen);
      if (m) { clearTimeout(zaman); coz(m); }
    });
  });
}

function totpKodu(otpauth, simdi = Date.now()) {
  const gizli = new URL(otpauth).searchParams.get("secret");
  const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let bitler = "";
  for (const ch of gizli.replace(/=+$/, "")) bitler += abc.indexOf(ch).toString(2).padStart(5, "0");
  const anahtar = Buffer.from(bitler.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const sayac = Buffer.alloc(8);
  sayac.writeBigUInt64BE(BigInt(Math.floor(simdi / 30000)));
  const h = createHmac("sha1", anahtar).update(sayac).digest();
  const o = h[h.length - 1] & 0xf;
  return String((h.readUInt32BE(o) & 0x7fffffff) % 1000000).padStart(6, "0");
}

// The agent's consent box: a visible zenity --question window titled "Velnor uzak destek".
async function onayKutusu() {
  for (let i = 0; i < 150; i++) {
    let idler = [];
    try { idler = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "Velnor uzak destek"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).split("\n").filter(Boolean); } catch { /* none yet */ }
    for (const id of idler) {
      try {
        const pid = execFileSync("xdotool", ["getwindowpid", id], { encoding: "utf8" }).trim();
        if (readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").includes("--question")) return id;
      } catch { /* gone meanwhile */ }
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`onay kutusu açılmadı; ajanın günlüğü:\n${cocuklar[1]?.gunluk().slice(-3000)}`);
}
const tusla = (id, tuslar) => execFileSync("xdotool", ["windowfocus", "--sync", id, "key", "--delay", "100", ...tuslar]);

before(async () => {
  assert.ok(RELAY && YORVEL && process.env.DISPLAY, "VORI_RELAY, YORVEL ve DISPLAY gerekli");
  // A desktop that is not one colour all over (the agent takes a one-coloured screen for a locked one).
  try { execFileSync("display", ["-window", "root", "-size", "1920x1200", "pattern:checkerboard"], { stdio: "ignore" }); } catch { /* exits 1 once the root is painted */ }
  const veri = join(kok, "relay");
  for (const [ad, rol, totp] of [["ayse", "yonetici", true], ["deniz", "denetci", false], ["kerem", "teknisyen", false]]) {
    const c = calistir(["operator", "ekle", ad, "--rol", rol, "--veri", veri, ...(totp ? ["--totp"] : [])]);
    hesaplar[ad] = { parola: c.match(/^parola: (\S+)$/m)[1], otpauth: c.match(/^totp: (\S+)$/m)?.[1] };
  }
  const m = await baslat(RELAY, ["--veri", veri, "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"], process.env,
    /hazir relay=(\S+) api=(\S+) ca=(\S+)\n/);
  [, relayAdresi, api, ca] = m;
  const ev = join(kok, "ajan");
  for (const alt of ["veri", "ayar", "calisma", "onbellek"]) mkdirSync(join(ev, alt), { recursive: true });
  chmodSync(join(ev, "calisma"), 0o700);
  const ortam = { PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, HOME: ev, XDG_DATA_HOME: join(ev, "veri"),
    XDG_CONFIG_HOME: join(ev, "ayar"), XDG_RUNTIME_DIR: join(ev, "calisma"), XDG_CACHE_HOME: join(ev, "onbellek"),
    VORI_GELISTIRME: "1", SSL_CERT_FILE: ca, ...(process.env.XAUTHORITY ? { XAUTHORITY: process.env.XAUTHORITY } : {}) };
  const k = await baslat(YORVEL, ["--relay", relayAdresi, "--kod"], ortam, /Erişim kodu: (\d{3}) (\d{3})\n/);
  kod = `${k[1]} ${k[2]}`;
  tarayici = await chromium.launchPersistentContext(join(kok, "tarayici"), {
    executablePath: "/usr/bin/chromium", headless: true, viewport: { width: 1280, height: 900 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await tarayici?.close();
  for (const c of cocuklar.reverse()) {
    c.kill("SIGTERM");
    await new Promise((r) => (c.exitCode !== null || c.signalCode !== null ? r() : c.once("exit", r)));
  }
  if (!process.env.KONSOL_GORUNTU) rmSync(kok, { recursive: true, force: true });
});

async function girisYap(sayfa, ad, totp = "") {
  await sayfa.goto(api);
  await sayfa.getByRole("textbox", { name: "Kullanıcı adı" }).fill(ad);
  await sayfa.getByRole("textbox", { name: "Parola" }).fill(hesaplar[ad].parola);
  await sayfa.getByRole("textbox", { name: "Doğrulama kodu" }).fill(totp);
  await sayfa.getByRole("button", { name: "Giriş yap" }).click();
}

test("a wrong TOTP code or password gets one message that does not say which part was wrong", async () => {
  const sayfa = await tarayici.newPage();
  const mesajlar = [];
  for (const [parola, totp] of [[hesaplar.ayse.parola, "000000"], ["yanlis-parola", totpKodu(hesaplar.ayse.otpauth)]]) {
    await sayfa.goto(api);
    await sayfa.getByRole("textbox", { name: "Kullanıcı adı" }).fill("ayse");
    await sayfa.getByRole("textbox", { name: "Parola" }).fill(parola);
    await sayfa.getByRole("textbox", { name: "Doğrulama kodu" }).fill(totp);
    await sayfa.getByRole("button", { name: "Giriş yap" }).click();
    const uyari = sayfa.getByRole("alert");
    await uyari.filter({ hasText: /\S/ }).waitFor();
    mesajlar.push(await uyari.textContent());
  }
  assert.equal(mesajlar[0], mesajlar[1]);
  await sayfa.screenshot({ path: join(goruntu, "1-giris.png") });
  await sayfa.close();
});

test("an operator logs in with TOTP, finds the device, asks, runs two commands, sees a table and a screenshot, ends, is refused, logs out", async () => {
  const sayfa = await tarayici.newPage();
  await girisYap(sayfa, "ayse", totpKodu(hesaplar.ayse.otpauth));
  const cihazlar = sayfa.getByRole("table", { name: "Cihazlar" });
  await cihazlar.waitFor();
  for (const baslik of ["Kod", "Takma ad", "Ad", "Durum"]) await cihazlar.getByRole("columnheader", { name: baslik, exact: true }).waitFor();
  await sayfa.getByRole("searchbox", { name: "Ara" }).fill(kod.replace(" ", ""));
  await cihazlar.getByRole("row").filter({ hasText: "Bağlı" }).getByRole("link", { name: kod }).waitFor();
  await sayfa.screenshot({ path: join(goruntu, "2-cihazlar.png") });
  await cihazlar.getByRole("link", { name: kod }).click();

  const iste = async (metin, komutlar, goruntuAdi) => {
    await sayfa.getByRole("button", { name: "İstek gönder" }).click();
    await sayfa.getByRole("textbox", { name: "Açıklama" }).fill(metin);
    for (const k of komutlar) await sayfa.getByRole("checkbox", { name: k, exact: true }).check();
    await sayfa.getByRole("spinbutton", { name: "Süre (sn)" }).fill("120");
    if (goruntuAdi) await sayfa.screenshot({ path: join(goruntu, goruntuAdi) });
    await sayfa.getByRole("button", { name: "Gönder", exact: true }).click();
    const durum = sayfa.getByRole("status", { name: "Oturum durumu" });
    await durum.filter({ hasText: "Onay bekleniyor" }).waitFor();
    return durum;
  };
  const durum = await iste("Yazıcı sorununa bakacağız", ["sistem_bilgisi", "ekran_goruntusu"], "3-istek-formu.png");
  tusla(await onayKutusu(), ["Tab", "Return"]);  // from "Reddet", which has the focus, to "Kabul et"
  await durum.filter({ hasText: "Kabul edildi" }).waitFor();
  await sayfa.getByRole("button", { name: "Çalıştır sistem_bilgisi" }).click();
  await sayfa.getByRole("button", { name: "Çalıştır ekran_goruntusu" }).click();
  const sonuclar = sayfa.getByRole("region", { name: "Sonuçlar" });
  await sonuclar.getByRole("table").first().waitFor();
  await sonuclar.getByRole("img", { name: /Ekran görüntüsü/ }).first().waitFor();
  assert.ok(await sonuclar.getByRole("img").first().evaluate((img) => img.complete && img.naturalWidth > 0));
  await sayfa.screenshot({ path: join(goruntu, "4-oturum-sonuclar.png"), fullPage: true });
  await sayfa.getByRole("button", { name: "Oturumu bitir" }).click();
  await durum.filter({ hasText: "Oturum bitti" }).waitFor();

  // The device is free again: a second request, which the user refuses.
  await sayfa.goBack();
  const ikinci = await iste("Bir daha bakalım", ["sistem_bilgisi"]);
  tusla(await onayKutusu(), ["Return"]);  // "Reddet" has the focus
  await ikinci.filter({ hasText: "Reddedildi" }).waitFor();
  await sayfa.screenshot({ path: join(goruntu, "5-reddedildi.png") });

  // The device's history: who asked, what, the decision, and the results kept by the relay.
  await sayfa.getByRole("link", { name: "Cihazın oturum geçmişi" }).click();
  const gecmis = sayfa.getByRole("table", { name: "Oturumlar" });
  await gecmis.getByRole("row").filter({ hasText: "Bir daha bakalım" }).filter({ hasText: "Reddedildi" }).waitFor();
  const satir = gecmis.getByRole("row").filter({ hasText: "Yazıcı sorununa bakacağız" });
  await satir.filter({ hasText: "ayse" }).filter({ hasText: "Kabul edildi" }).filter({ hasText: "sistem_bilgisi, ekran_goruntusu" }).waitFor();
  await sayfa.screenshot({ path: join(goruntu, "6-gecmis.png"), fullPage: true });
  await satir.getByRole("link").click();
  const kayit = sayfa.getByRole("region", { name: "Sonuçlar" });
  await kayit.getByRole("region", { name: "sistem_bilgisi sonucu" }).getByRole("table").first().waitFor();
  const resim = kayit.getByRole("region", { name: "ekran_goruntusu sonucu" }).getByRole("img", { name: /Ekran görüntüsü/ }).first();
  assert.match(await resim.getAttribute("src"), /^\/v1\/ekranlar\/[0-9a-f]{64}$/);
  assert.ok(await resim.evaluate((img) => img.complete ? img.naturalWidth > 0
    : new Promise((r) => { img.onload = () => r(img.naturalWidth > 0); img.onerror = () => r(false); })));

  // Its records in the audit log, filtered to the device, and their CSV export.
  const oturum = decodeURIComponent(new URL(sayfa.url()).hash.split("/")[2]);
  await sayfa.getByRole("link", { name: "Denetim kaydı" }).click();
  const denetim = sayfa.getByRole("table", { name: "Denetim kayıtları" });
  const eylemSatiri = (eylem) => denetim.getByRole("row").filter({ has: sayfa.getByRole("cell", { name: eylem, exact: true }) });
  await eylemSatiri("giris-basarili").first().waitFor();
  await sayfa.getByRole("textbox", { name: "Cihaz kodu" }).fill(kod.replace(" ", ""));
  await sayfa.getByRole("button", { name: "Süz" }).click();
  await eylemSatiri("giris-basarili").first().waitFor({ state: "detached" });
  for (const eylem of ["istek-gonderildi", "karar", "komut-gonderildi", "sonuc", "oturum-bitti"]) {
    await eylemSatiri(eylem).filter({ hasText: oturum }).first().waitFor();
  }
  await sayfa.screenshot({ path: join(goruntu, "7-denetim.png"), fullPage: true });
  const csv = await sayfa.getByRole("link", { name: "CSV olarak indir" }).getAttribute("href");
  const [tur, govde] = await sayfa.evaluate(async (h) => { const c = await fetch(h); return [c.headers.get("content-type"), await c.text()]; }, csv);
  assert.match(tur, /^text\/csv/);
  assert.match(govde, new RegExp(`oturum-bitti.*${oturum}|${oturum}.*oturum-bitti`));
  assert.doesNotMatch(govde, /giris-basarili/);

  await sayfa.getByRole("button", { name: "Çıkış" }).click();
  await sayfa.getByRole("button", { name: "Giriş yap" }).waitFor();
  await sayfa.close();
});

test("a denetci reads the audit log but cannot send a request", async () => {
  const sayfa = await tarayici.newPage();
  await girisYap(sayfa, "deniz");
  await sayfa.getByRole("link", { name: "Denetim kaydı" }).click();
  await sayfa.getByRole("table", { name: "Denetim kayıtları" }).getByRole("cell", { name: "istek-gonderildi", exact: true }).first().waitFor();
  await sayfa.evaluate((k) => { location.hash = `#/cihaz/${k}`; }, kod.replace(" ", ""));
  await sayfa.reload();
  await sayfa.getByRole("button", { name: "Giriş yap" }).waitFor();  // a reloaded page logs in again
  await girisYap(sayfa, "deniz");
  await sayfa.getByRole("alert").filter({ hasText: "rol denetci bunu yapamaz" }).waitFor();
  assert.equal(await sayfa.getByRole("button", { name: "İstek gönder" }).count(), 0);
  await sayfa.close();
});

// Last: it takes the agent away.
test("a device that drops during an open session shows the session ended", async () => {
  const sayfa = await tarayici.newPage();
  await girisYap(sayfa, "kerem");
  await sayfa.getByRole("table", { name: "Cihazlar" }).getByRole("link", { name: kod }).click();
  await sayfa.getByRole("button", { name: "İstek gönder" }).click();
  await sayfa.getByRole("textbox", { name: "Açıklama" }).fill("Bağlantıya bakalım");
  await sayfa.getByRole("checkbox", { name: "sistem_bilgisi", exact: true }).check();
  await sayfa.getByRole("button", { name: "Gönder", exact: true }).click();
  tusla(await onayKutusu(), ["Tab", "Return"]);
  const durum = sayfa.getByRole("status", { name: "Oturum durumu" });
  await durum.filter({ hasText: "Kabul edildi" }).waitFor();
  cocuklar[1].kill("SIGKILL");
  await durum.filter({ hasText: /Oturum bitti.*bağlantısı koptu/ }).waitFor();
  assert.ok(await sayfa.getByRole("button", { name: "Çalıştır sistem_bilgisi" }).isDisabled());
  await sayfa.close();
});
