// A small helper to build elements without HTML strings (no markup is ever parsed from data).
export function el(ad, ozellik = {}, ...cocuklar) {
  const e = document.createElement(ad);
  for (const [k, v] of Object.entries(ozellik)) {
    if (v === undefined || v === null || v === false) continue;
    if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else if (k === "metin") e.textContent = v;
    else if (v === true) e.setAttribute(k, "");
    else e.setAttribute(k, String(v));
  }
  for (const c of cocuklar.flat(Infinity)) {
    if (c === null || c === undefined || c === false) continue;
    e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return e;
}

// A table with a caption (its accessible name), column headers and rows of texts or nodes.
export function tablo(baslik, sutunlar, satirlar) {
  return el("table", {},
    el("caption", { metin: baslik }),
    el("thead", {}, el("tr", {}, sutunlar.map((s) => el("th", { scope: "col", metin: s })))),
    el("tbody", {}, satirlar.map((s) => el("tr", {}, s.map((h) => el("td", {}, h ?? ""))))));
}
