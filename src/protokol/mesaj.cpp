// Decoding of frames: the envelope and the record are read from one in-place parse of the frame.
#include "protokol/mesaj.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "protokol/alanlar.h"
#include "protokol/json_oku.h"
#include "protokol/kurallar.h"
#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

using ic::Kayitlar;
using ic::Turler;

// A string at least this long is handed over from the frame buffer instead of being copied.
constexpr std::size_t kDevralmaEsigi = 4096;

std::string_view turAdi(json::Tur t) {
  switch (t) {
    case json::Tur::Bos: return "null";
    case json::Tur::Mantik: return "bool";
    case json::Tur::Sayi: return "sayı";
    case json::Tur::Metin: return "metin";
    case json::Tur::Dizi: return "dizi";
    default: return "nesne";
  }
}

Hata turHatasi(std::string_view ad, std::string_view beklenen, const json::Uye& u) {
  return Hata::Yeni("json: \"" + std::string(ad) + "\" alanı " + std::string(beklenen) + " olmalı, " +
                    std::string(turAdi(u.tur)) + " geldi");
}

// One record being filled from the collected members. A very long text member is not copied at
// once: its destination is noted and, after all members are in place, the frame buffer itself is
// turned into that text.
struct Doldurma {
  std::string* kaynak = nullptr;       // the frame buffer, when it may be taken over
  const json::Uye* buyuk = nullptr;    // the member whose text may take the buffer over
  std::string* ertelenen = nullptr;    // the field that gets it
};

Hata ata(std::string& hedef, json::Uye& u, std::string_view ad, Doldurma& d) {
  if (u.tur == json::Tur::Bos) return {};
  if (u.tur != json::Tur::Metin) return turHatasi(ad, "metin", u);
  if (&u == d.buyuk) {
    d.ertelenen = &hedef;
    return {};
  }
  if (d.ertelenen == &hedef) d.ertelenen = nullptr;  // a later member of the same name wins
  hedef = json::Onar(u.ham);
  return {};
}
Hata ata(bool& hedef, json::Uye& u, std::string_view ad, Doldurma&) {
  if (u.tur == json::Tur::Bos) return {};
  if (u.tur != json::Tur::Mantik) return turHatasi(ad, "bool", u);
  hedef = u.mantik;
  return {};
}
Hata ata(std::int64_t& hedef, json::Uye& u, std::string_view ad, Doldurma&) {
  if (u.tur == json::Tur::Bos) return {};
  if (u.tur != json::Tur::Sayi) return turHatasi(ad, "tam sayı", u);
  const char* bas = u.ham.data();
  const char* son = bas + u.ham.size();
  std::int64_t n = 0;
  const auto r = std::from_chars(bas, son, n);
  if (r.ec != std::errc() || r.ptr != son) {
    return Hata::Yeni("json: \"" + std::string(ad) + "\" alanı 64 bit tam sayı olmalı: " + std::string(u.ham));
  }
  hedef = n;
  return {};
}
Hata ata(std::optional<std::vector<std::string>>& hedef, json::Uye& u, std::string_view ad, Doldurma&) {
  if (u.tur == json::Tur::Bos) {
    hedef.reset();
    return {};
  }
  if (u.tur != json::Tur::Dizi) return turHatasi(ad, "metin dizisi", u);
  std::vector<std::string> liste;
  for (Deger& e : std::get<Liste>(u.deger.v)) {
    if (e.BosMu()) {
      liste.emplace_back();
    } else if (std::string* s = std::get_if<std::string>(&e.v)) {
      liste.push_back(std::move(*s));
    } else {
      return Hata::Yeni("json: \"" + std::string(ad) + "\" alanının öğeleri metin olmalı");
    }
  }
  hedef = std::move(liste);
  return {};
}
Hata ata(Harita& hedef, json::Uye& u, std::string_view ad, Doldurma&) {
  if (u.tur == json::Tur::Bos) {
    hedef.clear();
    return {};
  }
  if (u.tur != json::Tur::Nesne) return turHatasi(ad, "nesne", u);
  if (!u.sayiHatasi.empty()) return Hata::Yeni("json: \"" + std::string(ad) + "\" alanında " + u.sayiHatasi);
  hedef = std::move(std::get<Harita>(u.deger.v));
  return {};
}

// A member goes to the field of the same name, or else to the one whose name differs only in
// letter case; a member that matches no field is skipped.
template <class R>
Hata uyeAta(R& r, json::Uye& u, Doldurma& d) {
  Hata h;
  bool bulundu = false;
  auto dene = [&](auto esit, const auto& a) {
    if (bulundu || !esit(u.ad, a.ad)) return;
    bulundu = true;
    h = ata(r.*(a.uye), u, a.ad, d);
  };
  std::apply([&](const auto&... a) { (dene(json::AdEsit, a), ...); }, ic::Alanlar<R>::hepsi);
  std::apply([&](const auto&... a) { (dene(json::AdEsitHarfDuyarsiz, a), ...); }, ic::Alanlar<R>::hepsi);
  return h;
}

template <class R>
Beklenen<MesajPtr> kayitOku(std::string_view tip, json::Govde& g, std::string* kaynak) {
  auto r = std::make_unique<R>();
  if (g.kok == json::Kok::Diger) {
    return Hata::Sar("protokol: " + std::string(tip) + " gövdesi çözülemedi: ",
                     Hata::Yeni("json: gövde bir nesne değil"));
  }
  Doldurma d;
  if (kaynak != nullptr) {
    d.kaynak = kaynak;
    for (const json::Uye& u : g.uyeler) {
      if (u.tur == json::Tur::Metin && u.ham.size() >= kDevralmaEsigi &&
          (d.buyuk == nullptr || u.ham.size() > d.buyuk->ham.size())) {
        d.buyuk = &u;
      }
    }
  }
  for (json::Uye& u : g.uyeler) {
    if (Hata h = uyeAta(*r, u, d)) return Hata::Sar("protokol: " + std::string(tip) + " gövdesi çözülemedi: ", h);
  }
  if (d.ertelenen != nullptr) {
    const std::string_view ham = d.buyuk->ham;
    if (json::Gecerli(ham)) {
      std::memmove(d.kaynak->data(), ham.data(), ham.size());
      d.kaynak->resize(ham.size());
      *d.ertelenen = std::move(*d.kaynak);
    } else {
      *d.ertelenen = Utf8Onar(ham);
    }
  }
  if (Hata h = r->Dogrula()) return Hata::Sar("protokol: " + std::string(tip) + ": ", h);
  return MesajPtr(std::move(r));
}

template <class... T>
Beklenen<MesajPtr> tipeGoreOku(std::string_view tip, json::Govde& g, std::string* kaynak, Turler<T...>) {
  std::optional<Beklenen<MesajPtr>> sonuc;
  ((sonuc || T{}.MesajTipi() != tip ? void() : void(sonuc.emplace(kayitOku<T>(tip, g, kaynak)))), ...);
  if (!sonuc) return Hata::Sar("", ErrBilinmeyenMesajTipi(), ": " + Tirnakla(kisalt(tip, 32)));
  return std::move(*sonuc);
}

bool tipBiliniyor(std::string_view tip) {
  return []<class... T>(std::string_view t, Turler<T...>) {
    return ((T{}.MesajTipi() == t) || ...);
  }(tip, Kayitlar{});
}

Hata zarfHatasi(const Hata& ic) { return Hata::Sar("protokol: zarf çözülemedi: ", ic); }

// The tag from the members of a parsed frame, with the envelope's errors.
Beklenen<std::string> tipOku(const json::Govde& g) {
  if (g.kok == json::Kok::Diger) return zarfHatasi(Hata::Yeni("json: zarf bir nesne değil"));
  std::string tip;
  for (const json::Uye& u : g.uyeler) {
    if (!json::AdEsitHarfDuyarsiz(u.ad, "tip")) continue;
    if (u.tur == json::Tur::Metin) {
      tip = json::Onar(u.ham);
    } else if (u.tur != json::Tur::Bos) {
      return zarfHatasi(turHatasi("tip", "metin", u));
    }
  }
  if (tip.empty()) return Hata::Yeni("protokol: `tip` alanı boş");
  return tip;
}

// Reads the frame at the head of `tampon` (n bytes, then the zero padding; consumed) as a record
// of type `tip`.
Beklenen<MesajPtr> govdeOku(std::string_view tip, std::string& tampon, std::size_t n) {
  if (!tipBiliniyor(tip)) return Hata::Sar("", ErrBilinmeyenMesajTipi(), ": " + Tirnakla(kisalt(tip, 32)));
  auto g = json::Oku(tampon.data(), n);
  if (!g) return Hata::Sar("protokol: " + std::string(tip) + " gövdesi çözülemedi: ", g.hata());
  return tipeGoreOku(tip, *g, &tampon, Kayitlar{});
}

}  // namespace

const Hata& ErrBilinmeyenMesajTipi() {
  static const Hata hata = Hata::Yeni("protokol: bilinmeyen mesaj tipi");
  return hata;
}

Beklenen<Zarf> ZarfCoz(std::string_view cerceve) {
  std::string tip;
  {
    std::string tampon = json::Tampon(cerceve);
    auto g = json::Oku(tampon.data(), cerceve.size());
    if (!g) return zarfHatasi(g.hata());
    auto t = tipOku(*g);
    if (!t) return t.hata();
    tip = std::move(*t);
  }
  Zarf z;
  z.Tip = std::move(tip);
  // Room for the padding, so that reading Ham in place later needs no second buffer.
  z.Ham.reserve(cerceve.size() + json::kDolgu);
  z.Ham.assign(cerceve);
  return z;
}

Beklenen<MesajPtr> Zarf::Mesaj() const& {
  std::string tampon = json::Tampon(Ham);
  return govdeOku(Tip, tampon, Ham.size());
}

Beklenen<MesajPtr> Zarf::Mesaj() && {
  std::string tampon = std::move(Ham);
  const std::size_t n = tampon.size();
  tampon.append(json::kDolgu, '\0');
  return govdeOku(Tip, tampon, n);
}

Beklenen<MesajPtr> Coz(std::string_view cerceve) {
  std::string tampon = json::Tampon(cerceve);
  auto g = json::Oku(tampon.data(), cerceve.size());
  if (!g) return zarfHatasi(g.hata());
  auto tip = tipOku(*g);
  if (!tip) return tip.hata();
  return tipeGoreOku(*tip, *g, &tampon, Kayitlar{});
}

}  // namespace yorvel::protokol
