// A command's result shown for people: lists as tables, other fields as a two-column table,
// screenshots inline (click to enlarge), and the raw record one click away.
import { el, tablo } from "./dom.js";

function deger(v) {
  if (v === null || v === undefined) return "";
  if (typeof v === "boolean") return v ? "evet" : "hayır";
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

function alanTablolari(alanlar) {
  const parcalar = [];
  const tekil = [];
  for (const [ad, v] of Object.entries(alanlar || {})) {
    if (Array.isArray(v) && v.length > 0 && v.every((x) => x && typeof x === "object" && !Array.isArray(x))) {
      const sutunlar = [...new Set(v.flatMap((x) => Object.keys(x)))];
      parcalar.push(tablo(ad, sutunlar, v.map((x) => sutunlar.map((s) => deger(x[s])))));
    } else if (Array.isArray(v)) {
      parcalar.push(tablo(ad, [ad], v.map((x) => [deger(x)])));
    } else if (v && typeof v === "object") {
      parcalar.push(tablo(ad, ["Alan", "Değer"], Object.entries(v).map(([k, x]) => [k, deger(x)])));
    } else {
      tekil.push([ad, deger(v)]);
    }
  }
  if (tekil.length > 0) parcalar.unshift(tablo("Bilgiler", ["Alan", "Değer"], tekil));
  return parcalar;
}

function ekranResmi(kaynak, ad) {
  const img = el("img", { src: kaynak, alt: ad, class: "ekran" });
  const dugme = el("button", { type: "button", class: "ekran-dugme", "aria-pressed": "false", title: "Büyüt / küçült" }, img);
  dugme.addEventListener("click", () => dugme.setAttribute("aria-pressed", String(img.classList.toggle("buyuk"))));
  return dugme;
}

// `m` is a result record as the agent sent it ("ok", "hata", "alanlar", "ozet", "ekran_no",
// "ekran_sayisi", "veri_b64") or as the history keeps it ("ekran": the screenshot's digest).
export function sonucKutusu(komut, m) {
  const ok = m.ok !== false && !m.hata;
  const kutu = el("section", { class: ok ? "sonuc" : "sonuc hatali", "aria-label": `${komut} sonucu` },
    el("h3", { metin: `${komut}: ${ok ? "tamamlandı" : "hata"}` }));
  if (m.hata) kutu.append(el("p", { metin: `Hata: ${m.hata}` }));
  if (m.ozet) kutu.append(el("p", { metin: m.ozet }));
  const ekranAdi = m.ekran_sayisi > 1 ? `Ekran görüntüsü ${Number(m.ekran_no) + 1}/${m.ekran_sayisi}` : "Ekran görüntüsü";
  if (m.veri_b64) kutu.append(ekranResmi(`data:image/png;base64,${m.veri_b64}`, ekranAdi));
  else if (m.ekran) kutu.append(ekranResmi(`/v1/ekranlar/${encodeURIComponent(m.ekran)}`, ekranAdi));
  kutu.append(...alanTablolari(m.alanlar));
  const ham = { ...m };
  if (ham.veri_b64) ham.veri_b64 = `(${ham.veri_b64.length} karakter base64)`;
  kutu.append(el("details", {}, el("summary", { metin: "Ham kayıt" }), el("pre", { metin: JSON.stringify(ham, null, 2) })));
  return kutu;
}
