// Reading the history back pages by `sira`, which numbers sessions as they are written, as SQLite's
// rowid does: the next page (numbers below the cursor) is the same whatever arrived meanwhile.
#include "relay/depo/pg_gecmis.h"


#include "protokol/json_yaz.h"
#include "relay/depo/metinler.h"

namespace yorvel::relay {
namespace {

// Truncated to whole seconds, so times read back by this class have no sub-second part.
std::int64_t saniye(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::chrono::system_clock::time_point zaman(std::int64_t saniye) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(saniye));
}

// The columns every session read selects, in this order.
constexpr const char* kOturumSutunlari =
    "SELECT o.sira, o.id, o.cihaz_kod, coalesce(op.ad, ''), o.istek_metni, o.komutlar, o.sure_sn, o.basladi, "
    "o.karar, coalesce(o.karar_nedeni, ''), o.bitti, coalesce(o.bitis_nedeni, '') "
    "FROM oturumlar o LEFT JOIN operatorler op ON op.id = o.operator_id ";

// Column 0 (sira) is not read here; only the paging in Oturumlar uses it.
GecmisOturum oturumOku(const pg::Sonuc& s, int i) {
  GecmisOturum o;
  o.oturum = s.Metin(i, 1);
  o.kod = s.Metin(i, 2);
  o.operatorAdi = s.Metin(i, 3);
  o.metin = s.Metin(i, 4);
  o.komutlar = komutListesi(s.Metin(i, 5));
  o.sureSn = s.Tamsayi(i, 6);
  o.istekZamani = zaman(s.Tamsayi(i, 7));
  // A NULL decision leaves onay unset; "kabul" reads as true and any other stored word as false.
  if (!s.BosMu(i, 8)) o.onay = s.Metin(i, 8) == "kabul";
  o.neden = s.Metin(i, 9);
  // A NULL end time leaves bitis unset, marking a session still open.
  if (!s.BosMu(i, 10)) o.bitis = zaman(s.Tamsayi(i, 10));
  o.bitisNedeni = s.Metin(i, 11);
  return o;
}

// Empty text becomes NULL, so optional columns hold NULL instead of ''.
std::optional<std::string> bossaYok(const std::string& m) {
  return m.empty() ? std::nullopt : std::optional<std::string>(m);
}

}  // namespace

// Ac only connects; the tables must already exist, migrated by PgDepo::Ac.
Beklenen<std::unique_ptr<PgGecmis>> PgGecmis::Ac(const std::string& adres) {
  auto db = pg::Baglanti::Ac(adres);
  if (!db) return db.hata();
  return std::unique_ptr<PgGecmis>(new PgGecmis(std::move(*db)));
}

// With `bosIse` set, a statement that changed no rows becomes an error naming that case; with
// nullptr any count is accepted.
Hata PgGecmis::tekDegisiklik(const char* sql, const pg::Parametreler& p, const char* bosIse) {
  std::lock_guard<std::mutex> k(kilit_);
  auto s = db_.Calistir(sql, p);  // one statement: its own transaction
  if (!s) return s.hata();
  if (bosIse != nullptr && s->Degisen() == 0) return Hata::Yeni(std::string("relay: geçmiş: ") + bosIse);
  return {};
}

Hata PgGecmis::IstekYaz(const GecmisIstek& istek) {
  // The operator's id comes from a scalar subquery on its name: an unknown name gives NULL
  // operator_id, not a failure. $8 sits in the subquery, so binding order follows the
  // placeholders, not the column list.
  return tekDegisiklik(
      "INSERT INTO oturumlar (id, cihaz_kod, pubkey, operator_id, istek_metni, komutlar, sure_sn, basladi) "
      "VALUES ($1, $2, $3, (SELECT id FROM operatorler WHERE ad = $8), $4, $5, $6, $7)",
      pg::Parametreler()
          .Metin(istek.oturum)
          .Metin(istek.kod)
          .MetinYaDaBos(bossaYok(istek.pubkey))
          .Metin(istek.metin)
          .Metin(komutlarMetni(istek.komutlar))
          .Tamsayi(istek.sureSn)
          .Tamsayi(saniye(istek.zaman))
          .Metin(istek.operatorAdi),
      nullptr);
}

Hata PgGecmis::KararYaz(const std::string& oturum, bool onay, const std::string& neden,
                        std::chrono::system_clock::time_point) {
  // "karar IS NULL" makes the decision write-once: a second decision for the same session, or any
  // decision for an unknown one, changes no rows and so returns an error.
  return tekDegisiklik("UPDATE oturumlar SET karar = $2, karar_nedeni = $3 WHERE id = $1 AND karar IS NULL",
                       pg::Parametreler().Metin(oturum).Metin(onay ? "kabul" : "ret").Metin(neden),
                       "karar bilinmeyen ya da kararı yazılmış bir oturumun");
}

Hata PgGecmis::KomutYaz(const protokol::Komut& komut, std::chrono::system_clock::time_point zaman) {
  std::string parametreler;
  // Parameters are serialized to JSON before the lock; a serialization error writes nothing.
  if (Hata h = protokol::json::HaritaYaz(parametreler, komut.Parametreler)) return h;
  return tekDegisiklik(
      "INSERT INTO komutlar (id, oturum_id, ad, parametreler, basladi) VALUES ($1, $2, $3, $4, $5)",
      pg::Parametreler()
          .Metin(komutAnahtari(komut.OturumID, komut.KomutID))
          .Metin(komut.OturumID)
          .Metin(komut.Komut)
          .Metin(parametreler)
          .Tamsayi(saniye(zaman)),
      nullptr);
}

Hata PgGecmis::SonucYaz(const protokol::Sonuc& sonuc, std::chrono::system_clock::time_point zaman) {
  // The stored record is the result packed without its image data, which goes to ekranlar instead.
  protokol::Sonuc kayit = sonuc;
  kayit.VeriB64.clear();
  auto metin = protokol::Paketle(kayit);
  if (!metin) return metin.hata();
  std::optional<CozulmusEkran> ekran;
  // The image is decoded before the lock and transaction, so bad image data fails without touching
  // the database.
  if (!sonuc.VeriB64.empty()) {
    auto e = ekranCoz(sonuc.VeriB64);
    if (!e) return e.hata();
    ekran = std::move(*e);
  }
  std::lock_guard<std::mutex> k(kilit_);
  // The screenshot, the result row and the command update commit together; a failure at any step
  // rolls all three back.
  auto islem = pg::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  if (ekran) {
    // The same picture sent twice is kept once.
    auto e = db_.Calistir("INSERT INTO ekranlar (ozet, png) VALUES ($1, $2) ON CONFLICT (ozet) DO NOTHING",
                          pg::Parametreler().Metin(ekran->ozet).Bayt(Baytlar(ekran->png.begin(), ekran->png.end())));
    if (!e) return e.hata();
  }
  // The same error code, NULL when empty, goes to both the result row and the command row.
  const std::optional<std::string> hataKodu = bossaYok(sonuc.Hata);
  auto s = db_.Calistir(
      "INSERT INTO sonuclar (oturum_id, komut_id, zaman, ok, hata_kodu, kayit, ekran_ozeti, boyut) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
      pg::Parametreler()
          .Metin(sonuc.OturumID)
          .MetinYaDaBos(bossaYok(sonuc.KomutID))
          .Tamsayi(saniye(zaman))
          .Tamsayi(sonuc.Ok ? 1 : 0)
          .MetinYaDaBos(hataKodu)
          .Metin(*metin)
          .MetinYaDaBos(ekran ? std::optional(ekran->ozet) : std::nullopt)
          .Tamsayi(static_cast<std::int64_t>(ekran ? ekran->png.size() : metin->size())));
  if (!s) return s.hata();
  // A result for a command the relay did not send is kept as it came; no command row changes.
  auto komut = db_.Calistir("UPDATE komutlar SET bitti = $2, ok = $3, hata_kodu = $4 WHERE id = $1",
                            pg::Parametreler()
                                .Metin(komutAnahtari(sonuc.OturumID, sonuc.KomutID))
                                .Tamsayi(saniye(zaman))
                                .Tamsayi(sonuc.Ok ? 1 : 0)
                                .MetinYaDaBos(hataKodu));
  if (!komut) return komut.hata();
  return islem->Onayla();
}

Hata PgGecmis::BitisYaz(const std::string& oturum, const std::string& neden,
                        std::chrono::system_clock::time_point zaman) {
  // "bitti IS NULL" makes the end write-once; a second end, or an unknown session, returns an
  // error.
  return tekDegisiklik("UPDATE oturumlar SET bitti = $2, bitis_nedeni = $3 WHERE id = $1 AND bitti IS NULL",
                       pg::Parametreler().Metin(oturum).Tamsayi(saniye(zaman)).Metin(neden),
                       "bitiş bilinmeyen ya da bitmiş bir oturumun");
}

Beklenen<std::size_t> PgGecmis::EskileriSil(std::chrono::system_clock::time_point sinir) {
  std::lock_guard<std::mutex> k(kilit_);
  // Results and orphaned screenshots are deleted in one transaction, so no committed result ever
  // points at a picture that is gone.
  auto islem = pg::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  auto s = db_.Calistir("DELETE FROM sonuclar WHERE zaman < $1", pg::Parametreler().Tamsayi(saniye(sinir)));
  if (!s) return s.hata();
  // A picture another node is writing now is in a transaction this one does not see: its row is
  // not visible to this DELETE either, so it stays.
  auto e = db_.Calistir(
      "DELETE FROM ekranlar e WHERE NOT EXISTS (SELECT 1 FROM sonuclar s WHERE s.ekran_ozeti = e.ozet)");
  if (!e) return e.hata();
  if (Hata h = islem->Onayla()) return h;
  // The count returned is of deleted results only, not of pictures.
  return static_cast<std::size_t>(s->Degisen());
}

Beklenen<OturumSayfasi> PgGecmis::Oturumlar(const std::string& kod, const std::string& operatorAdi,
                                            std::size_t sinir, const std::string& imlec) {
  // The cursor decodes to a sira; 0 means the first page, which the "$3 = 0" condition turns into
  // no bound.
  auto imlecSatiri = imlecCoz(imlec);
  if (!imlecSatiri) return imlecSatiri.hata();
  const std::int64_t once = *imlecSatiri;
  // With an empty operator name every session of the device matches; with a name given, sessions
  // without an operator are left out by the join.
  std::lock_guard<std::mutex> k(kilit_);
  // One more than asked for tells whether there is a next page.
  auto s = db_.Calistir(
      (std::string(kOturumSutunlari) +
       "WHERE o.cihaz_kod = $1 AND ($2 = '' OR op.ad = $2) AND ($3 = 0 OR o.sira < $3) ORDER BY o.sira DESC LIMIT $4")
          .c_str(),
      pg::Parametreler().Metin(kod).Metin(operatorAdi).Tamsayi(once).Tamsayi(static_cast<std::int64_t>(sinir) + 1));
  if (!s) return s.hata();
  OturumSayfasi sayfa;
  for (int i = 0; i < s->Satirlar(); ++i) {
    // When the extra row arrives, the cursor is the sira of the last row kept: with sinir 2 and
    // rows 9, 7, 4 the page holds 9 and 7, sonraki is "7", and the next call asks for sira < 7 and
    // gets 4.
    if (sayfa.oturumlar.size() == sinir) {
      sayfa.sonraki = std::to_string(s->Tamsayi(i - 1, 0));
      break;
    }
    sayfa.oturumlar.push_back(oturumOku(*s, i));
  }
  return sayfa;
}

Beklenen<std::optional<OturumAyrintisi>> PgGecmis::Oturum(const std::string& oturum) {
  std::lock_guard<std::mutex> k(kilit_);
  // The transaction makes the three reads below see one snapshot, so results cannot refer to
  // commands the earlier read missed.
  auto islem = pg::Islem::Baslat(db_);  // the session, its commands and results as of one moment
  if (!islem) return islem.hata();
  auto s = db_.Calistir((std::string(kOturumSutunlari) + "WHERE o.id = $1").c_str(), pg::Parametreler().Metin(oturum));
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return std::optional<OturumAyrintisi>();
  OturumAyrintisi a;
  a.oturum = oturumOku(*s, 0);
  // A command's identifier is the part of its key after "<session>/".
  auto komutlar = db_.Calistir(
      "SELECT substr(id, length(oturum_id) + 2), ad, parametreler, basladi FROM komutlar WHERE oturum_id = $1 "
      "ORDER BY basladi, sira",
      pg::Parametreler().Metin(oturum));
  if (!komutlar) return komutlar.hata();
  for (int i = 0; i < komutlar->Satirlar(); ++i) {
    a.komutlar.push_back(
        {komutlar->Metin(i, 0), komutlar->Metin(i, 1), komutlar->Metin(i, 2), zaman(komutlar->Tamsayi(i, 3))});
  }
  // Results are left-joined to commands, so a result for a command never sent gets an empty name
  // instead of being dropped.
  auto q = db_.Calistir(
      "SELECT coalesce(s.komut_id, ''), coalesce(k.ad, ''), s.ok, coalesce(s.hata_kodu, ''), s.zaman, s.boyut, "
      "s.kayit, coalesce(s.ekran_ozeti, '') FROM sonuclar s "
      "LEFT JOIN komutlar k ON k.id = s.oturum_id || '/' || s.komut_id WHERE s.oturum_id = $1 ORDER BY s.id",
      pg::Parametreler().Metin(oturum));
  if (!q) return q.hata();
  for (int i = 0; i < q->Satirlar(); ++i) {
    a.sonuclar.push_back({q->Metin(i, 0), q->Metin(i, 1), q->Tamsayi(i, 2) != 0, q->Metin(i, 3),
                          zaman(q->Tamsayi(i, 4)), q->Tamsayi(i, 5), q->Metin(i, 6), q->Metin(i, 7)});
  }
  if (Hata h = islem->Onayla()) return h;
  return std::optional<OturumAyrintisi>(std::move(a));
}

Beklenen<std::optional<EkranGoruntusu>> PgGecmis::Ekran(const std::string& ozet) {
  // A malformed digest is refused before the lock or any query.
  if (!ekranOzetiMi(ozet)) return Hata::Yeni("relay: geçmiş: geçersiz ekran özeti");
  std::lock_guard<std::mutex> k(kilit_);
  auto islem = pg::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  EkranGoruntusu e;
  // A picture is served only when some result refers to it; the distinct operator names of those
  // sessions come with it, "" for a session without one.
  auto s = db_.Calistir(
      "SELECT DISTINCT coalesce(op.ad, '') FROM sonuclar s JOIN oturumlar o ON o.id = s.oturum_id "
      "LEFT JOIN operatorler op ON op.id = o.operator_id WHERE s.ekran_ozeti = $1",
      pg::Parametreler().Metin(ozet));
  if (!s) return s.hata();
  for (int i = 0; i < s->Satirlar(); ++i) e.operatorler.push_back(s->Metin(i, 0));
  if (e.operatorler.empty()) return std::optional<EkranGoruntusu>();
  auto png = db_.Calistir("SELECT png FROM ekranlar WHERE ozet = $1", pg::Parametreler().Metin(ozet));
  if (!png) return png.hata();
  // A digest still referred to by results but missing from ekranlar also yields nothing rather
  // than an error.
  if (png->Satirlar() == 0) return std::optional<EkranGoruntusu>();
  Baytlar b = png->BaytlarAl(0, 0);
  e.png.assign(b.begin(), b.end());
  if (Hata h = islem->Onayla()) return h;
  return std::optional<EkranGoruntusu>(std::move(e));
}

}  // namespace yorvel::relay
