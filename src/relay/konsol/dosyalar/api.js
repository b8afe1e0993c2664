// Calls to the relay's API. The CSRF token of the cookie session is kept here, in memory only:
// a reloaded page logs in again.
let csrf = "";

export function csrfKoy(t) { csrf = t; }

export class ApiHatasi extends Error {
  constructor(durum, mesaj) { super(mesaj); this.durum = durum; }
}

export async function cagir(yontem, yol, govde) {
  const secenek = { method: yontem, headers: {}, credentials: "same-origin" };
  if (yontem !== "GET") {
    secenek.headers["Content-Type"] = "application/json";
    secenek.headers["X-CSRF-Token"] = csrf;
    secenek.body = JSON.stringify(govde ?? {});
  }
  const c = await fetch(yol, secenek);
  const metin = await c.text();
  let veri = null;
  try { veri = metin ? JSON.parse(metin) : null; } catch { veri = null; }
  if (!c.ok) throw new ApiHatasi(c.status, (veri && veri.hata) || `istek başarısız (${c.status})`);
  return veri;
}

export const al = (yol) => cagir("GET", yol);
export const gonder = (yol, govde) => cagir("POST", yol, govde);
