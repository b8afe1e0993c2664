// The request form: the device's announced commands as checkboxes (at most five), each one's
// parameter fields from the catalogue, the time limit (1–600 s), all checked here before the relay
// checks them again.
import { el } from "./dom.js";

const EN_COK_KOMUT = 5;

function alanKutusu(komut, p, kurulum) {
  const id = `p-${komut}-${p.ad}`;
  const ad = `${komut}: ${p.ad}${p.zorunlu ? "" : " (isteğe bağlı)"}`;
  let kutu;
  if (p.tur === "secim") {
    const adi = (s) => kurulum.find((k) => k.anahtar === s)?.ad || s;
    kutu = el("select", { id }, p.zorunlu ? null : el("option", { value: "", metin: "(seçilmedi)" }),
      p.secenekler.map((s) => el("option", { value: s, metin: adi(s) })));
  } else if (p.tur === "mantik") {
    kutu = el("select", { id }, el("option", { value: "", metin: "(seçilmedi)" }), el("option", { value: "true", metin: "evet" }), el("option", { value: "false", metin: "hayır" }));
  } else if (p.tur === "tamsayi") {
    kutu = el("input", { id, type: "number", min: p.en_az, max: p.en_cok, step: "1" });
  } else {
    kutu = el("input", { id, type: "text", autocomplete: "off" });
  }
  return { p, kutu, dugum: el("div", { class: "parametre" }, el("label", { for: id, metin: ad }), kutu) };
}

// The value of a parameter field, or undefined when left empty; throws the reason it is not valid.
function alanDegeri({ p, kutu }, komut) {
  const v = kutu.value.trim();
  if (v === "") {
    if (p.zorunlu) throw new Error(`${komut}: ${p.ad} zorunlu.`);
    return undefined;
  }
  if (p.tur === "tamsayi") {
    const n = Number(v);
    if (!Number.isInteger(n) || n < p.en_az || n > p.en_cok) throw new Error(`${komut}: ${p.ad} ${p.en_az}–${p.en_cok} arası bir tam sayı olmalı.`);
    return n;
  }
  if (p.tur === "mantik") return v === "true";
  if (p.tur === "secim" && !p.secenekler.includes(v)) throw new Error(`${komut}: ${p.ad} listeden seçilmeli.`);
  if (p.desen && !new RegExp(p.desen).test(v)) throw new Error(`${komut}: ${p.ad} geçersiz.`);
  if (p.icermez && v.includes(p.icermez)) throw new Error(`${komut}: ${p.ad} "${p.icermez}" içeremez.`);
  return v;
}

export function istekFormu(cihaz, katalog, gonder, uyar) {
  const komutlar = (katalog?.komutlar || []).filter((k) => (cihaz.yetenekler || []).includes(k.ad));
  const metin = el("textarea", { id: "aciklama", rows: "2", required: true, maxlength: "500" });
  const sure = el("input", { id: "sure", type: "number", min: "1", max: "600", step: "1", value: "60", required: true });
  const secimler = komutlar.map((k) => {
    const id = `k-${k.ad}`;
    const kutu = el("input", { id, type: "checkbox", value: k.ad, "aria-describedby": `${id}-a` });
    const alanlar = k.parametreler.map((p) => alanKutusu(k.ad, p, katalog.kurulum_katalogu || []));
    const yer = el("div", { hidden: true }, alanlar.map((a) => a.dugum));
    kutu.addEventListener("change", () => {
      yer.hidden = !kutu.checked;
      const secili = secimler.filter((s) => s.kutu.checked).length;
      for (const s of secimler) s.kutu.disabled = !s.kutu.checked && secili >= EN_COK_KOMUT;
    });
    return { k, kutu, alanlar, dugum: el("div", { class: "komut" }, kutu, " ", el("label", { for: id, class: "satir", metin: k.ad }),
      el("div", { id: `${id}-a`, class: "aciklama", metin: k.aciklama + (k.degistirir ? " (bilgisayarda değişiklik yapar)" : "") }), yer) };
  });
  const form = el("form", { "aria-label": "İstek" },
    el("label", { for: "aciklama", metin: "Açıklama" }), metin,
    el("fieldset", {}, el("legend", { metin: `Komutlar (en çok ${EN_COK_KOMUT})` }),
      secimler.length ? secimler.map((s) => s.dugum) : el("p", { metin: "Cihaz bilinen bir komut bildirmedi." })),
    el("label", { for: "sure", metin: "Süre (sn)" }), sure,
    el("button", { type: "submit", metin: "Gönder" }));
  form.addEventListener("submit", async (e) => {
    e.preventDefault();
    uyar("");
    try {
      const secili = secimler.filter((s) => s.kutu.checked);
      if (!metin.value.trim()) throw new Error("Açıklama zorunlu.");
      if (secili.length === 0 || secili.length > EN_COK_KOMUT) throw new Error(`1 ile ${EN_COK_KOMUT} arasında komut seçin.`);
      const sn = Number(sure.value);
      if (!Number.isInteger(sn) || sn < 1 || sn > 600) throw new Error("Süre 1–600 saniye arası bir tam sayı olmalı.");
      const parametreler = {};
      for (const s of secili) {
        const p = {};
        for (const a of s.alanlar) {
          const v = alanDegeri(a, s.k.ad);
          if (v !== undefined) p[a.p.ad] = v;
        }
        parametreler[s.k.ad] = p;
      }
      await gonder({ hedef: cihaz.kod, metin: metin.value.trim(), komutlar: secili.map((s) => s.k.ad), sure: sn, parametreler });
    } catch (h) { uyar(h.message); }
  });
  return form;
}
