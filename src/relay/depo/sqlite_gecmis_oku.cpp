// Reading the history back from relay.db. A page's cursor is the row number of its last session:
// rows are numbered as they are written, so a newer session always has a larger number and the next
// page (numbers below the cursor) is the same whatever arrived meanwhile.
#include <rapidjson/document.h>


#include "relay/cekirdek/json.h"
#include "relay/depo/veri_dizini.h"
#include "relay/depo/metinler.h"
#include "relay/depo/sqlite_gecmis.h"

namespace yorvel::relay {
namespace {

constexpr std::size_t kEnBuyukEkran = 64u << 20;

std::chrono::system_clock::time_point zaman(std::int64_t saniye) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(saniye));
}

// The columns every session read selects, in this order.
constexpr const char* kOturumSutunlari =
    "SELECT o.rowid, o.id, o.cihaz_kod, coalesce(op.ad, ''), o.istek_metni, o.komutlar, o.sure_sn, o.basladi, "
    "o.karar, coalesce(o.karar_nedeni, ''), o.bitti, coalesce(o.bitis_nedeni, '') "
    "FROM oturumlar o LEFT JOIN operatorler op ON op.id = o.operator_id ";

GecmisOturum oturumOku(const sqlite::Ifade& s) {
  GecmisOturum o;
  o.oturum = s.Metin(1);
  o.kod = s.Metin(2);
  o.operatorAdi = s.Metin(3);
  o.metin = s.Metin(4);
  o.komutlar = komutListesi(s.Metin(5));
  o.sureSn = s.Tamsayi(6);
  o.istekZamani = zaman(s.Tamsayi(7));
  if (!s.BosMu(8)) o.onay = s.Metin(8) == "kabul";
  o.neden = s.Metin(9);
  if (!s.BosMu(10)) o.bitis = zaman(s.Tamsayi(10));
  o.bitisNedeni = s.Metin(11);
  return o;
}

}  // namespace

Beklenen<OturumSayfasi> SqliteGecmis::Oturumlar(const std::string& kod, const std::string& operatorAdi,
                                                std::size_t sinir, const std::string& imlec) {
  auto imlecSatiri = imlecCoz(imlec);
  if (!imlecSatiri) return imlecSatiri.hata();
  const std::int64_t once = *imlecSatiri;
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Hazirla(std::string(kOturumSutunlari) +
                       "WHERE o.cihaz_kod = ?1 AND (?2 = '' OR op.ad = ?2) AND (?3 = 0 OR o.rowid < ?3) "
                       "ORDER BY o.rowid DESC LIMIT ?4");
  if (!s) return s.hata();
  // One more than asked for tells whether there is a next page.
  s->Bagla(1, kod).Bagla(2, operatorAdi).Bagla(3, once).Bagla(4, static_cast<std::int64_t>(sinir) + 1);
  OturumSayfasi sayfa;
  std::int64_t sonSatir = 0;
  for (;;) {
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) break;
    if (sayfa.oturumlar.size() == sinir) {
      sayfa.sonraki = std::to_string(sonSatir);
      break;
    }
    sonSatir = s->Tamsayi(0);
    sayfa.oturumlar.push_back(oturumOku(*s));
  }
  return sayfa;
}

Beklenen<std::optional<OturumAyrintisi>> SqliteGecmis::Oturum(const std::string& oturum) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Hazirla(std::string(kOturumSutunlari) + "WHERE o.id = ?1");
  if (!s) return s.hata();
  s->Bagla(1, oturum);
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return std::optional<OturumAyrintisi>();
  OturumAyrintisi a;
  a.oturum = oturumOku(*s);
  // A command's identifier is the part of its key after "<session>/".
  auto komutlar = db_.Hazirla(
      "SELECT substr(id, length(oturum_id) + 2), ad, parametreler, basladi FROM komutlar WHERE oturum_id = ?1 "
      "ORDER BY basladi, rowid");
  if (!komutlar) return komutlar.hata();
  komutlar->Bagla(1, oturum);
  for (;;) {
    auto r = komutlar->Adim();
    if (!r) return r.hata();
    if (!*r) break;
    a.komutlar.push_back({komutlar->Metin(0), komutlar->Metin(1), komutlar->Metin(2), zaman(komutlar->Tamsayi(3))});
  }
  auto sonuclar = db_.Hazirla(
      "SELECT coalesce(s.komut_id, ''), coalesce(k.ad, ''), s.ok, coalesce(s.hata_kodu, ''), s.zaman, s.boyut, "
      "s.kayit, coalesce(s.ekran_ozeti, '') FROM sonuclar s "
      "LEFT JOIN komutlar k ON k.id = s.oturum_id || '/' || s.komut_id WHERE s.oturum_id = ?1 ORDER BY s.id");
  if (!sonuclar) return sonuclar.hata();
  sonuclar->Bagla(1, oturum);
  for (;;) {
    auto r = sonuclar->Adim();
    if (!r) return r.hata();
    if (!*r) break;
    const sqlite::Ifade& q = *sonuclar;
    a.sonuclar.push_back({q.Metin(0), q.Metin(1), q.Tamsayi(2) != 0, q.Metin(3), zaman(q.Tamsayi(4)), q.Tamsayi(5),
                          q.Metin(6), q.Metin(7)});
  }
  return std::optional<OturumAyrintisi>(std::move(a));
}

Beklenen<std::optional<EkranGoruntusu>> SqliteGecmis::Ekran(const std::string& ozet) {
  // Only a digest becomes a file name: nothing else reaches the folder.
  if (!ekranOzetiMi(ozet)) return Hata::Yeni("relay: geçmiş: geçersiz ekran özeti");
  EkranGoruntusu e;
  {
    std::lock_guard<std::mutex> k(kilit_);
    auto s = db_.Hazirla(
        "SELECT DISTINCT coalesce(op.ad, '') FROM sonuclar s JOIN oturumlar o ON o.id = s.oturum_id "
        "LEFT JOIN operatorler op ON op.id = o.operator_id WHERE s.ekran_ozeti = ?1");
    if (!s) return s.hata();
    s->Bagla(1, ozet);
    for (;;) {
      auto r = s->Adim();
      if (!r) return r.hata();
      if (!*r) break;
      e.operatorler.push_back(s->Metin(0));
    }
  }
  if (e.operatorler.empty()) return std::optional<EkranGoruntusu>();
  auto png = DosyaOku(YolBirlestir(ekranDizini_, ozet + ".png"), kEnBuyukEkran);
  if (!png) return png.hata();
  // A row without its file: the sweep took it between the two reads.
  if (!*png) return std::optional<EkranGoruntusu>();
  e.png = std::move(**png);
  return std::optional<EkranGoruntusu>(std::move(e));
}

}  // namespace yorvel::relay
