/*
 * Builds the relay's stores on one of two backends: PostgreSQL when a.veritabani holds an address,
 * otherwise SQLite files in the data folder a.veri. RelayDepolariAc assembles what the server
 * needs: the loaded state, a poll closure over the state store, history, an audit writer and
 * reader, and the account stores, while HesapDepolariAc opens only the account stores. Each piece
 * is opened on its own from the same address or file path. The key for TOTP secrets lives in the
 * data folder under either backend.
 */
#include "relay/depolar.h"

#include <unistd.h>

#include "relay/depo/veri_dizini.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/pg_denetim.h"
#include "relay/depo/pg_depo.h"
#include "relay/depo/pg_gecmis.h"
#include "relay/depo/pg_hesap.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/sqlite_gecmis.h"
#include "relay/depo/sqlite_hesap.h"
#include "relay/depo/tasima.h"

namespace yorvel::relay {
namespace {

// The path is captured by value and the key is prepared only when the returned function is called,
// not when the stores are built.
AnahtarKaynagi anahtarKaynagi(const SunucuAyarlari& a) {
  const std::string yol = YolBirlestir(a.veri, kGizliAnahtarAdi);
  return [yol] { return GizliAnahtarHazirla(yol); };
}

// Operators and the audit store on a connection they share and keep alive.
template <typename Depo, typename Operatorler, typename Denetim, typename Baglanti>
HesapDepolari hesapDepolari(std::unique_ptr<Depo> depo, Baglanti& (Depo::*baglanti)(), AnahtarKaynagi anahtar) {
  // Keeps the opened database together with the two stores that hold references to its connection;
  // depo is declared first, so it is built before them and destroyed after them.
  struct Sahip {
    Sahip(std::unique_ptr<Depo> d, Baglanti& b, AnahtarKaynagi a)
        : depo(std::move(d)), operatorler(b, std::move(a), GercekSaat()), denetim(b) {}
    std::unique_ptr<Depo> depo;
    Operatorler operatorler;
    Denetim denetim;
  };
  // The connection reference is taken before the unique_ptr moves into Sahip; moving the pointer
  // leaves the object where it is, so `b` stays valid.
  Baglanti& b = ((*depo).*baglanti)();
  auto s = std::make_shared<Sahip>(std::move(depo), b, std::move(anahtar));
  // Both pointers share ownership of the one Sahip, so the database stays open as long as either
  // store is held.
  return {std::shared_ptr<hesap::OperatorDeposu>(s, &s->operatorler),
          std::shared_ptr<denetim::DenetimDeposu>(s, &s->denetim)};
}

Beklenen<HesapDepolari> pgHesap(const SunucuAyarlari& a) {
  auto depo = PgDepo::Ac(a.veritabani);
  if (!depo) return depo.hata();
  return hesapDepolari<PgDepo, PgOperatorDeposu, PgDenetimDeposu>(std::move(*depo), &PgDepo::Baglanti,
                                                                   anahtarKaynagi(a));
}

Beklenen<HesapDepolari> sqliteHesap(const SunucuAyarlari& a) {
  auto depo = SqliteDepo::Ac(YolBirlestir(a.veri, kVeritabaniAdi));
  if (!depo) return depo.hata();
  return hesapDepolari<SqliteDepo, SqliteOperatorDeposu, SqliteDenetimDeposu>(
      std::move(*depo), &SqliteDepo::Veritabani, anahtarKaynagi(a));
}

Beklenen<RelayDepolari> pgDepolari(const SunucuAyarlari& a, const GunlukcuPtr& log) {
  const std::string ozet = pg::AdresOzeti(a.veritabani);
  RelayDepolari d;
  auto depo = PgDepo::Ac(a.veritabani);
  if (!depo) return depo.hata();
  bool yeni = false;
  auto durum = (*depo)->Yukle(&yeni);
  if (!durum) return durum.hata();
  d.durum = std::move(*durum);
  // The node is recorded with the current time after the state has loaded; a failure here ends
  // setup before anything is logged.
  if (Hata h = (*depo)->DugumKaydet(a.dugum, std::chrono::system_clock::now())) return h;
  log->Bilgi(yeni ? "PostgreSQL'de yeni durum oluşturuldu" : "PostgreSQL'deki durum yüklendi",
             {Alan("veritabani", ozet), Alan("dugum", a.dugum),
              Alan("cihaz", static_cast<std::int64_t>(d.durum.cihazlar.size()))});
  std::shared_ptr<PgDepo> durumDeposu = std::move(*depo);
  // The closure shares ownership of the state store, so polling keeps it alive on its own, apart
  // from d.durumDeposu.
  d.yokla = [durumDeposu] { return durumDeposu->Yokla(); };
  d.durumDeposu = std::move(durumDeposu);
  auto gecmis = PgGecmis::Ac(a.veritabani);
  if (!gecmis) return gecmis.hata();
  std::shared_ptr<PgGecmis> g = std::move(*gecmis);
  d.gecmis = g;
  d.eskiSonuclar = g;
  auto yazici = PgDenetimYazicisi::Ac(a.veritabani, GercekSaat());
  if (!yazici) return yazici.hata();
  d.denetimYazicisi = std::move(*yazici);
  auto hesap = pgHesap(a);
  if (!hesap) return hesap.hata();
  d.hesap = std::move(*hesap);
  // gecmisOkuma is a second PgGecmis opened on the same address, separate from the instance in
  // d.gecmis.
  auto okuma = PgGecmis::Ac(a.veritabani);
  if (!okuma) return okuma.hata();
  d.gecmisOkuma = std::move(*okuma);
  d.denetimOkuyucu = [adres = a.veritabani] { return PgDenetimOkuyucuAc(adres); };
  return d;
}

Beklenen<RelayDepolari> sqliteDepolari(const SunucuAyarlari& a, const GunlukcuPtr& log) {
  RelayDepolari d;
  auto depo = DepoyuAc(a.veri, std::chrono::system_clock::now());
  if (!depo) return depo.hata();
  const std::string dbYolu = YolBirlestir(a.veri, kVeritabaniAdi);
  // One message at most: the import, or for a state made just now a warning when ca.pem shows the
  // folder was used before and plain info otherwise; a state already kept logs nothing.
  if (depo->aktarilan) {
    log->Bilgi("durum.json veritabanına aktarıldı",
               {Alan("dosya", YolBirlestir(a.veri, kTasinanDurumAdi)), Alan("veritabani", dbYolu),
                Alan("cihaz", static_cast<std::int64_t>(*depo->aktarilan))});
  } else if (depo->yeni) {
    // The certificates outlive a lost database: this folder was in use before.
    if (auto eski = DosyaOku(YolBirlestir(a.veri, "ca.pem")); eski && eski->has_value()) {
      log->Uyari("veritabanında durum yoktu: yeni sır üretildi, bilinen cihazların erişim kodları değişecek",
                 {Alan("veritabani", dbYolu)});
    } else {
      log->Bilgi("yeni veritabanı oluşturuldu", {Alan("veritabani", dbYolu)});
    }
  }
  d.durum = std::move(depo->durum);
  std::shared_ptr<SqliteDepo> durumDeposu = std::move(depo->depo);
  d.yokla = [durumDeposu] { return durumDeposu->Yokla(); };
  d.durumDeposu = std::move(durumDeposu);
  auto gecmis = SqliteGecmis::Ac(dbYolu, YolBirlestir(a.veri, kEkranDizini));
  if (!gecmis) return gecmis.hata();
  std::shared_ptr<SqliteGecmis> g = std::move(*gecmis);
  d.gecmis = g;
  d.eskiSonuclar = g;
  auto yazici = SqliteDenetimYazicisi::Ac(dbYolu, GercekSaat());
  if (!yazici) return yazici.hata();
  d.denetimYazicisi = std::move(*yazici);
  auto hesap = sqliteHesap(a);
  if (!hesap) return hesap.hata();
  d.hesap = std::move(*hesap);
  auto okuma = SqliteGecmis::Ac(dbYolu, YolBirlestir(a.veri, kEkranDizini));
  if (!okuma) return okuma.hata();
  d.gecmisOkuma = std::move(*okuma);
  d.denetimOkuyucu = [dbYolu] { return SqliteDenetimOkuyucuAc(dbYolu); };
  return d;
}

}  // namespace

Beklenen<HesapDepolari> HesapDepolariAc(const SunucuAyarlari& a, bool olustur) {
  const std::string yol = YolBirlestir(a.veri, kVeritabaniAdi);
  // Without a PostgreSQL address and unless asked to create, a missing relay.db is reported before
  // anything is opened; F_OK checks existence only.
  if (a.veritabani.empty() && !olustur && ::access(yol.c_str(), F_OK) != 0) {
    return Hata::Yeni("veritabanı yok: " + yol + " (--veri ile relay'in veri klasörünü verin)");
  }
  // The data folder holds the key TOTP secrets are encrypted under, whichever database keeps them.
  if (Hata h = DizinHazirla(a.veri)) return h;
  return a.veritabani.empty() ? sqliteHesap(a) : pgHesap(a);
}

Beklenen<RelayDepolari> RelayDepolariAc(const SunucuAyarlari& a, const GunlukcuPtr& log) {
  return a.veritabani.empty() ? sqliteDepolari(a, log) : pgDepolari(a, log);
}

}  // namespace yorvel::relay
