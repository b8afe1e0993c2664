// The thirteen message records of the relay protocol and the flat JSON envelope around them.
// Every message is validated (Dogrula) before it is encoded and after it is decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protokol/deger.h"
#include "temel/beklenen.h"
#include "temel/hata.h"

namespace yorvel::protokol {

class Mesaj {
 public:
  virtual ~Mesaj() = default;
  virtual Hata Dogrula() const = 0;
  virtual std::string_view MesajTipi() const = 0;
};

using MesajPtr = std::unique_ptr<Mesaj>;

struct Kayit final : Mesaj {
  std::int64_t Proto = 0;
  std::string Pubkey;
  std::string Platform;
  std::string Ad;
  std::string Surum;
  std::optional<std::vector<std::string>> Yetenekler;  // absent: written as null
  std::string AnahtarOzeti;
  bool UI = false;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "kayit"; }
};

struct Meydan final : Mesaj {
  std::string Nonce;
  std::string Zaman;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "meydan"; }
};

struct Imza final : Mesaj {
  std::string Imza;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "imza"; }
};

struct KayitOk final : Mesaj {
  std::string Kod;
  std::string TakmaAd;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "kayit_ok"; }
};

struct KayitHata final : Mesaj {
  std::string Neden;
  std::string URL;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "kayit_hata"; }
};

struct Istek final : Mesaj {
  std::string OturumID;
  std::string Metin;
  std::optional<std::vector<std::string>> Komutlar;
  std::int64_t ZamanAsimiSn = 0;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "istek"; }
};

struct Karar final : Mesaj {
  std::string OturumID;
  bool Onay = false;
  std::string Neden;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "karar"; }
};

struct Komut final : Mesaj {
  std::string OturumID;
  std::string KomutID;
  std::string Komut;
  Harita Parametreler;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "komut"; }
};

// The most displays that a screenshot's records may number (EkranNo, EkranSayisi).
inline constexpr std::int64_t kEnCokEkran = 16;

struct Sonuc final : Mesaj {
  std::string OturumID;
  std::string KomutID;
  bool Ok = false;
  std::string Hata;
  Harita Alanlar;
  std::string Ozet;
  std::int64_t EkranNo = 0;
  std::int64_t EkranSayisi = 0;
  std::string VeriB64;
  yorvel::Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "sonuc"; }
};

struct Kapat final : Mesaj {
  std::string OturumID;
  std::string Neden;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "kapat"; }
};

struct TakmaAd final : Mesaj {
  std::string TakmaAd;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "takma_ad"; }
};

struct TakmaAdSonuc final : Mesaj {
  bool Ok = false;
  std::string TakmaAd;
  std::string Neden;
  Hata Dogrula() const override;
  std::string_view MesajTipi() const override { return "takma_ad_sonuc"; }
};

struct KilitAc final : Mesaj {
  Hata Dogrula() const override { return {}; }
  std::string_view MesajTipi() const override { return "kilit_ac"; }
};

// "protokol: bilinmeyen mesaj tipi", recognised by identity.
const Hata& ErrBilinmeyenMesajTipi();

// The envelope as decoded: the type tag and a copy of the whole frame.
struct Zarf {
  std::string Tip;
  std::string Ham;
  // A fresh, validated record decoded from Ham. Ham is left as it is; this reads a scratch copy.
  Beklenen<MesajPtr> Mesaj() const&;
  // The same, reading Ham in place (it is consumed): no copy of the frame is made.
  Beklenen<MesajPtr> Mesaj() &&;
};

// The bytes of one envelope: {"tip":"<tag>" followed by the record's members in wire order.
Beklenen<std::string> Paketle(const protokol::Mesaj* mesaj);
inline Beklenen<std::string> Paketle(const protokol::Mesaj& mesaj) { return Paketle(&mesaj); }
// The envelope of one frame: its tag and a copy of the frame.
Beklenen<Zarf> ZarfCoz(std::string_view cerceve);
// ZarfCoz then Zarf::Mesaj, in one pass over one copy of the frame.
Beklenen<MesajPtr> Coz(std::string_view cerceve);

}  // namespace yorvel::protokol
