// The console's pages, chosen by the address's fragment (#/cihazlar, #/cihaz/<kod>, #/oturum/<id>,
// #/gecmis/<kod>, #/kayit/<oturum>, #/denetim, #/operatorler). Live updates come from the relay's
// event stream (/v1/akis).
import { al, gonder, csrfKoy, ApiHatasi } from "./api.js";
import { el, tablo } from "./dom.js";
import { sonucKutusu } from "./sonuc.js";
import { istekFormu } from "./istek.js";

const icerik = document.getElementById("icerik");
const uyari = document.getElementById("uyari");
const ben = { operator: "", rol: "" };
let katalog = null;
let cihazlar = [];
const oturumlar = new Map();  // the sessions asked for from this page, by identifier
let akis = null;
const dinleyiciler = new Set();

function uyar(m) { uyari.textContent = m || ""; }
function sayfa(baslik, ...cocuklar) {
  icerik.replaceChildren(el("h2", { metin: baslik }), ...cocuklar);
  document.title = `${baslik} · Vori operatör konsolu`;
  icerik.focus();
}
function hataGoster(e) {
  if (e instanceof ApiHatasi && e.durum === 401) { oturumKapandi(); return; }
  uyar(e.message);
}

// Log-in

function girisSayfasi(mesaj) {
  document.getElementById("gezinti").hidden = true;
  const ad = el("input", { id: "ad", type: "text", autocomplete: "username", required: true });
  const parola = el("input", { id: "parola", type: "password", autocomplete: "current-password", required: true });
  const totp = el("input", { id: "totp", type: "text", inputmode: "numeric", autocomplete: "one-time-code", pattern: "[0-9]{6}", maxlength: "6" });
  const form = el("form", {},
    el("label", { for: "ad", metin: "Kullanıcı adı" }), ad,
    el("label", { for: "parola", metin: "Parola" }), parola,
    el("label", { for: "totp", metin: "Doğrulama kodu" }), totp,
    el("p", { class: "aciklama", metin: "Doğrulama kodu yalnız iki adımlı girişe kayıtlı hesaplarda gerekir." }),
    el("button", { type: "submit", metin: "Giriş yap" }));
  form.addEventListener("submit", async (e) => {
    e.preventDefault();
    uyar("");
    try {
      const c = await gonder("/v1/giris", { ad: ad.value, parola: parola.value, totp: totp.value });
      csrfKoy(c.csrf);
      Object.assign(ben, { operator: c.operator, rol: c.rol });
      girildi();
    } catch (h) { uyar(h.message); }
  });
  sayfa("Giriş", form);
  if (mesaj) uyar(mesaj);
  ad.focus();
}

async function girildi() {
  const nav = document.getElementById("gezinti");
  nav.hidden = false;
  document.getElementById("kim").textContent = `${ben.operator} (${ben.rol})`;
  document.getElementById("denetim-baglantisi").hidden = ben.rol === "teknisyen";
  document.getElementById("operatorler-baglantisi").hidden = ben.rol !== "yonetici";
  try { katalog = await al("/v1/katalog"); } catch (h) { hataGoster(h); }
  akisAc();
  if (!location.hash || location.hash === "#/giris") location.hash = "#/cihazlar"; else yonlendir();
}

function oturumKapandi(mesaj = "Oturumunuz kapandı; yeniden giriş yapın.") {
  if (akis) { akis.close(); akis = null; }
  csrfKoy("");
  ben.operator = "";
  girisSayfasi(mesaj);
}

document.getElementById("cikis").addEventListener("click", async () => {
  try { await gonder("/v1/cikis", {}); } catch { /* the session may have ended already */ }
  oturumKapandi("Çıkış yapıldı.");
});

// The event stream; without it (a role that may not read every session's events) the device
// list is refreshed every few seconds instead.
let yoklama = null;
function akisAc() {
  if (akis) akis.close();
  akis = new EventSource("/v1/akis");
  akis.onmessage = (e) => {
    let o;
    try { o = JSON.parse(e.data); } catch { return; }
    for (const d of dinleyiciler) d(o);
  };
  akis.addEventListener("bitti", () => { akis.close(); akis = null; oturumKapandi(); });
  akis.onerror = () => {
    if (akis && akis.readyState === EventSource.CLOSED && !yoklama) {
      yoklama = setInterval(() => { if (ben.operator && location.hash === "#/cihazlar") cihazlarSayfasi(true); }, 5000);
    }
  };
}

// Devices

const durumMetni = { bagli: "Bağlı", onay_bekliyor: "Yanıt bekleniyor", oturumda: "Oturumda" };
const kodBicimli = (k) => (k.length === 6 ? `${k.slice(0, 3)} ${k.slice(3)}` : k);

async function cihazlarSayfasi(yenile) {
  try { cihazlar = (await al("/v1/cihazlar")).cihazlar; } catch (h) { hataGoster(h); return; }
  const ara = document.getElementById("ara");
  if (yenile && ara) { cihazTablosu(ara.value); return; }
  const kutu = el("input", { id: "ara", type: "search", autocomplete: "off" });
  kutu.addEventListener("input", () => cihazTablosu(kutu.value));
  sayfa("Cihazlar", el("label", { for: "ara", metin: "Ara" }), kutu,
    el("p", { class: "aciklama", metin: "Kod (boşluklu ya da boşluksuz), takma ad ya da ada göre arayın." }),
    el("div", { id: "cihaz-tablosu" }));
  cihazTablosu("");
  kutu.focus();
}

function cihazTablosu(aranan) {
  const a = aranan.toLocaleLowerCase("tr").replace(/\s+/g, "");
  const uyan = cihazlar.filter((c) => !a || [c.kod, c.takma_ad, c.ad].some((x) => (x || "").toLocaleLowerCase("tr").replace(/\s+/g, "").includes(a)));
  const t = tablo("Cihazlar", ["Kod", "Takma ad", "Ad", "Durum"], uyan.map((c) => [
    el("a", { href: `#/cihaz/${encodeURIComponent(c.kod)}`, metin: kodBicimli(c.kod) }),
    c.takma_ad, c.ad, durumMetni[c.durum] || c.durum]));
  document.getElementById("cihaz-tablosu")?.replaceChildren(t, uyan.length ? "" : el("p", { metin: "Eşleşen bağlı cihaz yok." }));
}

dinleyiciler.add((o) => {
  if (["cihaz_baglandi", "cihaz_ayrildi", "istek", "karar", "oturum_bitti"].includes(o.tur) && location.hash === "#/cihazlar") {
    cihazlarSayfasi(true);
  }
});

async function cihazSayfasi(kod) {
  try { cihazlar = (await al("/v1/cihazlar")).cihazlar; } catch (h) { hataGoster(h); return; }
  const c = cihazlar.find((x) => x.kod === kod);
  const gecmis = el("a", { href: `#/gecmis/${encodeURIComponent(kod)}`, metin: "Oturum geçmişi" });
  if (!c) { sayfa(`Cihaz ${kodBicimli(kod)}`, el("p", { metin: "Bu cihaz şu an bağlı değil." }), gecmis); return; }
  const yer = el("div");
  const dugme = el("button", { type: "button", metin: "İstek gönder" });
  dugme.addEventListener("click", () => {
    uyar("");
    yer.replaceChildren(istekFormu(c, katalog, async (talep) => {
      const { oturum } = await gonder("/v1/istek", talep);
      oturumlar.set(oturum, { ...talep, kod, zaman: Date.now(), durum: "bekliyor", sonuclar: [] });
      location.hash = `#/oturum/${encodeURIComponent(oturum)}`;
    }, uyar));
    yer.querySelector("textarea, input")?.focus();
  });
  sayfa(`Cihaz ${kodBicimli(kod)}`,
    tablo("Cihaz", ["Alan", "Değer"], [["Kod", kodBicimli(c.kod)], ["Takma ad", c.takma_ad], ["Ad", c.ad],
      ["Platform", c.platform], ["Sürüm", c.surum], ["Durum", durumMetni[c.durum] || c.durum], ["Bağlandı", c.baglandi]]),
    dugme, gecmis, yer);
}

// A session asked for from this page

const durumYazisi = {
  bekliyor: "Onay bekleniyor", kabul: "Kabul edildi", ret: "Reddedildi", zaman_asimi: "Zaman aşımı",
  gosterilemedi: "Onay penceresi gösterilemedi", bitti: "Oturum bitti",
};
// Why a session ended, in words; a reason not listed here is shown as the relay gave it.
const nedenler = {
  baglanti_koptu: "cihazın bağlantısı koptu", operator: "operatör bitirdi", yeni_oturum: "yeni bir oturum başladı",
  yeniden_baglandi: "cihaz yeniden bağlandı", istek_zaman_asimi: "yanıt süresi doldu", zaman_asimi: "yanıt süresi doldu",
};
const nedenMetni = (n) => nedenler[n] || n;

function oturumSayfasi(id) {
  const o = oturumlar.get(id);
  if (!o) { sayfa("Oturum", el("p", { metin: "Bu oturum bu sayfadan istenmedi." }), el("a", { href: `#/kayit/${encodeURIComponent(id)}`, metin: "Kaydını göster" })); return; }
  const durum = el("div", { role: "status", "aria-live": "polite", "aria-label": "Oturum durumu", class: "durum" });
  const sonuclar = el("section", { role: "region", "aria-label": "Sonuçlar" }, el("h3", { metin: "Sonuçlar" }));
  const dugmeler = o.komutlar.map((k) => {
    const d = el("button", { type: "button", metin: `Çalıştır ${k}`, disabled: true });
    d.addEventListener("click", async () => {
      uyar("");
      try { await gonder("/v1/komut", { oturum: id, komut: k, parametreler: o.parametreler[k] || {} }); } catch (h) { hataGoster(h); }
    });
    return d;
  });
  const bitir = el("button", { type: "button", metin: "Oturumu bitir", disabled: true });
  bitir.addEventListener("click", async () => {
    try { await gonder("/v1/kapat", { oturum: id }); } catch (h) { hataGoster(h); }
  });
  const komutAdlari = new Map();
  const goster = () => {
    let m = durumYazisi[o.durum] || o.durum;
    if (o.durum === "bekliyor") m += ` (kalan ${Math.max(0, Math.ceil(o.sure - (Date.now() - o.zaman) / 1000))} sn)`;
    if (o.neden && o.durum !== "bekliyor" && o.durum !== "kabul") m += ` — ${nedenMetni(o.neden)}`;
    if (durum.textContent !== m) durum.textContent = m;
    for (const d of dugmeler) d.disabled = o.durum !== "kabul";
    bitir.disabled = o.durum !== "kabul" && o.durum !== "bekliyor";
  };
  const dinle = (e) => {
    if (e.oturum !== id) return;
    const m = e.mesaj || {};
    if (e.tur === "karar") {
      o.durum = m.onay ? "kabul" : m.neden === "zaman_asimi" ? "zaman_asimi" : m.neden === "gosterilemedi" ? "gosterilemedi" : "ret";
      o.neden = m.neden;
    } else if (e.tur === "komut") {
      komutAdlari.set(m.komut_id, m.komut);
    } else if (e.tur === "sonuc") {
      sonuclar.append(sonucKutusu(komutAdlari.get(m.komut_id) || m.komut_id, m));
    } else if (e.tur === "oturum_bitti") {
      if (o.durum === "bekliyor") o.durum = /zaman_asimi$/.test(e.neden) ? "zaman_asimi" : "bitti";
      else if (o.durum === "kabul") o.durum = "bitti";
      o.neden = e.neden;
    }
    goster();
  };
  dinleyiciler.add(dinle);
  const saat = setInterval(goster, 1000);
  const birak = () => { dinleyiciler.delete(dinle); clearInterval(saat); window.removeEventListener("hashchange", birak); };
  window.addEventListener("hashchange", birak);
  goster();
  sayfa(`Oturum ${id}`,
    el("p", { metin: `Cihaz ${kodBicimli(o.kod)} · ${o.metin}` }), durum,
    el("div", {}, dugmeler), bitir,
    el("p", {}, el("a", { href: `#/gecmis/${encodeURIComponent(o.kod)}`, metin: "Cihazın oturum geçmişi" }), " · ",
      el("a", { href: `#/kayit/${encodeURIComponent(id)}`, metin: "Bu oturumun kaydı" })),
    sonuclar);
}

// History and audit (read from the relay's records)

const bitisMetni = (o) => [o.bitis, o.bitis_nedeni && nedenMetni(o.bitis_nedeni)].filter(Boolean).join(" · ");
const kararMetni = (k) => (k === "onay" ? "Kabul edildi" : k === "ret" ? "Reddedildi" : "Yanıt yok");

async function gecmisSayfasi(kod, imlec) {
  let v;
  try { v = await al(`/v1/cihazlar/${encodeURIComponent(kod)}/oturumlar?sinir=20${imlec ? `&imlec=${encodeURIComponent(imlec)}` : ""}`); } catch (h) { hataGoster(h); return; }
  const sonraki = v.sonraki ? el("a", { href: `#/gecmis/${encodeURIComponent(kod)}/${encodeURIComponent(v.sonraki)}`, metin: "Daha eski oturumlar" }) : "";
  sayfa(`Oturum geçmişi: ${kodBicimli(kod)}`, tablo("Oturumlar", ["Zaman", "Operatör", "Açıklama", "Komutlar", "Karar", "Bitiş"],
    v.oturumlar.map((o) => [el("a", { href: `#/kayit/${encodeURIComponent(o.oturum)}`, metin: o.istek_zamani }), o.operator, o.metin,
      (o.komutlar || []).join(", "), kararMetni(o.karar) + (o.neden ? ` (${nedenMetni(o.neden)})` : ""), bitisMetni(o)])),
  sonraki);
}

async function kayitSayfasi(id) {
  let o;
  try { o = await al(`/v1/oturumlar/${encodeURIComponent(id)}`); } catch (h) { hataGoster(h); return; }
  const sonuclar = el("section", { role: "region", "aria-label": "Sonuçlar" }, el("h3", { metin: "Sonuçlar" }),
    (o.sonuclar || []).map((s) => sonucKutusu(s.komut, { ...s.kayit, ...(s.kayit?.ok === undefined ? { ok: s.durum !== "hata" } : {}) })));
  sayfa(`Oturum kaydı ${id}`,
    tablo("Oturum", ["Alan", "Değer"], [["Cihaz", kodBicimli(o.kod)], ["Operatör", o.operator], ["Açıklama", o.metin],
      ["İstenen komutlar", (o.komutlar || []).join(", ")], ["Süre (sn)", o.sure], ["İstek zamanı", o.istek_zamani],
      ["Karar", kararMetni(o.karar) + (o.neden ? ` (${nedenMetni(o.neden)})` : "")], ["Bitiş", bitisMetni(o)]]),
    tablo("Çalıştırılan komutlar", ["Zaman", "Komut", "Parametreler"],
      (o.komut_listesi || []).map((k) => [k.zaman, k.komut, JSON.stringify(k.parametreler || {})])),
    el("a", { href: `#/gecmis/${encodeURIComponent(o.kod)}`, metin: "Cihazın oturum geçmişi" }),
    sonuclar);
}

async function denetimSayfasi() {
  const alanlar = [["cihaz", "Cihaz kodu"], ["operator", "Operatör"], ["sonra", "Başlangıç (RFC 3339)"], ["once", "Bitiş (RFC 3339)"]];
  const kutular = Object.fromEntries(alanlar.map(([a]) => [a, el("input", { id: `d-${a}`, type: "text" })]));
  const sonuc = el("div");
  const csv = el("a", { href: "/v1/denetim.csv", metin: "CSV olarak indir", download: "denetim.csv" });
  const sorgu = () => new URLSearchParams(Object.entries(kutular).filter(([, k]) => k.value).map(([a, k]) => [a, k.value])).toString();
  const yukle = async (imlec) => {
    uyar("");
    let v;
    const q = sorgu();
    try { v = await al(`/v1/denetim?sinir=50&${q}${imlec ? `&imlec=${encodeURIComponent(imlec)}` : ""}`); } catch (h) { hataGoster(h); return; }
    csv.href = `/v1/denetim.csv?${q}`;
    const kayitlar = v.kayitlar || [];
    const daha = el("button", { type: "button", metin: "Daha sonraki kayıtlar", hidden: !v.sonraki });
    daha.addEventListener("click", () => yukle(v.sonraki));
    // The chain digests are left to the export.
    const ayrinti = (a) => Object.entries(a || {}).map(([k, d]) => `${k}: ${d}`).join("; ");
    sonuc.replaceChildren(tablo("Denetim kayıtları", ["Sıra", "Zaman", "Operatör", "Adres", "Eylem", "Konu", "Cihaz", "Ayrıntılar"],
      kayitlar.map((k) => [String(k.sira), k.zaman, k.operator, k.adres, k.eylem, k.konu, k.cihaz, ayrinti(k.ayrintilar)])), daha);
  };
  const form = el("form", {}, alanlar.map(([a, ad]) => [el("label", { for: `d-${a}`, metin: ad }), kutular[a]]),
    el("button", { type: "submit", metin: "Süz" }));
  form.addEventListener("submit", (e) => { e.preventDefault(); yukle(); });
  sayfa("Denetim kaydı", form, csv, sonuc);
  yukle();
}

async function operatorlerSayfasi() {
  let v;
  try { v = await al("/v1/operatorler"); } catch (h) { hataGoster(h); return; }
  const bilgi = el("div", { role: "status", "aria-live": "polite" });
  const islem = (ad, yol, govde, yaz) => async () => {
    uyar("");
    try { const c = await gonder(`/v1/operatorler/${encodeURIComponent(ad)}/${yol}`, govde); bilgi.textContent = yaz ? yaz(c) : "Tamam."; operatorlerTablosunuYenile(); } catch (h) { hataGoster(h); }
  };
  const tabloYeri = el("div");
  const operatorlerTablosunuYenile = async () => {
    try { v = await al("/v1/operatorler"); } catch (h) { hataGoster(h); return; }
    tabloYeri.replaceChildren(tablo("Operatörler", ["Ad", "Görünen ad", "Rol", "TOTP", "Jetonlar", "İşlemler"], v.operatorler.map((o) => {
      const rol = el("select", { "aria-label": `${o.ad} rolü` }, ["yonetici", "teknisyen", "denetci"].map((r) => el("option", { value: r, selected: r === o.rol, metin: r })));
      rol.addEventListener("change", () => islem(o.ad, "rol", { rol: rol.value })());
      return [o.ad, o.gorunen_ad, rol, o.totp ? "açık" : "kapalı", String(o.jetonlar ?? ""), el("span", {},
        el("button", { type: "button", metin: "Parola sıfırla", onclick: islem(o.ad, "parola", {}, (c) => `${o.ad} için yeni parola (bir kez gösterilir): ${c.parola}`) }),
        el("button", { type: "button", metin: o.totp ? "TOTP kapat" : "TOTP aç", onclick: islem(o.ad, "totp", { acik: !o.totp }, (c) => (c.otpauth ? `TOTP kaydı: ${c.otpauth}` : "TOTP kapatıldı.")) }),
        el("button", { type: "button", metin: "Jetonları iptal et", onclick: islem(o.ad, "jetonlar-sil", {}, (c) => `${c.sayi} jeton iptal edildi.`) }),
        el("button", { type: "button", metin: "Sil", onclick: () => { if (confirm(`${o.ad} silinsin mi?`)) islem(o.ad, "sil", {})(); } }))];
    })));
  };
  const yeni = { ad: el("input", { id: "y-ad", type: "text", required: true }), gorunen_ad: el("input", { id: "y-gorunen", type: "text" }),
    rol: el("select", { id: "y-rol" }, ["teknisyen", "denetci", "yonetici"].map((r) => el("option", { value: r, metin: r }))),
    totp: el("input", { id: "y-totp", type: "checkbox" }) };
  const form = el("form", {}, el("h3", { metin: "Operatör ekle" }),
    el("label", { for: "y-ad", metin: "Ad" }), yeni.ad, el("label", { for: "y-gorunen", metin: "Görünen ad" }), yeni.gorunen_ad,
    el("label", { for: "y-rol", metin: "Rol" }), yeni.rol, el("label", {}, yeni.totp, " İki adımlı giriş (TOTP)"),
    el("button", { type: "submit", metin: "Ekle" }));
  form.addEventListener("submit", async (e) => {
    e.preventDefault();
    uyar("");
    try {
      const c = await gonder("/v1/operatorler", { ad: yeni.ad.value, gorunen_ad: yeni.gorunen_ad.value, rol: yeni.rol.value, totp: yeni.totp.checked });
      bilgi.textContent = `${c.ad} eklendi. Parola (bir kez gösterilir): ${c.parola}${c.otpauth ? ` · TOTP kaydı: ${c.otpauth}` : ""}`;
      operatorlerTablosunuYenile();
    } catch (h) { hataGoster(h); }
  });
  sayfa("Operatörler", bilgi, tabloYeri, form);
  operatorlerTablosunuYenile();
}

// Routing

function yonlendir() {
  if (!ben.operator) { girisSayfasi(); return; }
  uyar("");
  const [, yer, a, b] = location.hash.split("/").map(decodeURIComponent);
  if (yer === "cihaz" && a) cihazSayfasi(a);
  else if (yer === "oturum" && a) oturumSayfasi(a);
  else if (yer === "gecmis" && a) gecmisSayfasi(a, b);
  else if (yer === "kayit" && a) kayitSayfasi(a);
  else if (yer === "denetim") denetimSayfasi();
  else if (yer === "operatorler") operatorlerSayfasi();
  else cihazlarSayfasi();
}

window.addEventListener("hashchange", yonlendir);
yonlendir();
