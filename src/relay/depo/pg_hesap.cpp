/*
 * Stores operators and their tokens in the PostgreSQL tables operatorler and jetonlar behind the
 * OperatorDeposu interface. Every change goes through islemde, whose callback runs the SQL and
 * fills in the audit event, while plain reads run single statements directly on db_. kilit_
 * serialises this object's use of the one connection and also guards the cached key. sifrele takes
 * kilit_ itself, so Ekle and TotpAyarla encrypt before locking. Inside a transaction,
 * sonYoneticiDegil runs before operatorId so that yonetici rows are locked ahead of the target
 * row.
 */
#include "relay/depo/pg_hesap.h"

#include "relay/cekirdek/durum.h"
#include "relay/depo/hesap_olaylari.h"

namespace yorvel::relay {
namespace {

using hesap::Rol;

// Whole seconds since the epoch, the unit of every time column in these tables; anything below a
// second is dropped.
std::int64_t saniye(Saat::DuvarAni t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Binds the encrypted secret, or SQL NULL when there is none, and returns p so the caller can keep
// chaining parameters.
pg::Parametreler& sirBagla(pg::Parametreler& p, const std::optional<Baytlar>& kapali) {
  return kapali ? p.Bayt(*kapali) : p.Bos();
}

Baytlar ozetBaytlari(const hesap::JetonOzeti& o) { return Baytlar(o.begin(), o.end()); }

}  // namespace

// The key is not read here; anahtarKaynagi_ is called only on the first encryption or decryption
// that needs it.
PgOperatorDeposu::PgOperatorDeposu(pg::Baglanti& db, AnahtarKaynagi anahtar, SaatPtr saat)
    : db_(db), denetim_(db), anahtarKaynagi_(std::move(anahtar)), saat_(std::move(saat)) {}

std::int64_t PgOperatorDeposu::simdi() const { return saniye(saat_->DuvarSimdi()); }

// No secret gives an empty result without touching the key, so clearing TOTP works even when the
// key source fails. The key is fetched once and cached in anahtar_ under kilit_; a failed fetch
// leaves it empty and the next call tries again. Bul passes the same totpBaglami(ad) to GizliCoz,
// so the two calls must stay in step.
Beklenen<std::optional<Baytlar>> PgOperatorDeposu::sifrele(std::string_view ad, const std::optional<std::string>& sir) {
  if (!sir) return std::optional<Baytlar>();
  std::lock_guard kilit(kilit_);
  if (!anahtar_) {
    auto a = anahtarKaynagi_();
    if (!a) return a.hata();
    anahtar_ = std::move(*a);
  }
  auto k = GizliSifrele(*anahtar_, *sir, totpBaglami(ad));
  if (!k) return k.hata();
  return std::optional<Baytlar>(std::move(*k));
}

// Runs degistir inside PgDenetimliIslem with this store's audit table and clock; the callback
// returns an error to stop, or sets olay and returns none.
Hata PgOperatorDeposu::islemde(const std::function<Hata(denetim::DenetimOlayi&)>& degistir) {
  return PgDenetimliIslem(db_, denetim_, *saat_, degistir);
}

// Called only from inside islemde's callbacks, so the row lock covers the write that follows. An
// unknown name gives ErrOperatorYok wrapped with the name.
Beklenen<std::int64_t> PgOperatorDeposu::operatorId(std::string_view ad) {
  auto s = db_.Calistir("SELECT id FROM operatorler WHERE ad = $1 FOR UPDATE", pg::Parametreler().Metin(ad));
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return Hata::Sar("", hesap::ErrOperatorYok(), ": " + std::string(ad));
  return s->Tamsayi(0, 0);
}

Hata PgOperatorDeposu::sonYoneticiDegil(std::string_view ad) {
  // Every yonetici row is locked, in one order and before the operator's own row (callers check
  // this first), so two nodes cannot each take away one of the last two, nor wait on each other.
  auto s = db_.Calistir("SELECT ad FROM operatorler WHERE rol = 'yonetici' ORDER BY id FOR UPDATE");
  if (!s) return s.hata();
  // With two or more admins, removing any one of them still leaves one. Example: admins ali and
  // veli, ad = ali → two rows, no error.
  if (s->Satirlar() > 1) return {};
  // With zero or one admin row, the change is refused only when that row is ad itself. Example:
  // only ali is yonetici; ad = ali → ErrSonYonetici; ad = veli, a teknisyen → no error, since veli
  // is not an admin.
  for (int i = 0; i < s->Satirlar(); ++i) {
    if (s->Metin(i, 0) == ad) return hesap::ErrSonYonetici();
  }
  return {};
}

// Both names are checked before any work is done. The secret is encrypted before kilit_ is taken
// because sifrele locks kilit_ itself, and std::mutex is not recursive.
Hata PgOperatorDeposu::Ekle(const hesap::Operator& op, const hesap::Yapan& yapan) {
  if (Hata h = hesap::OperatorAdiGecerli(op.ad)) return h;
  if (Hata h = hesap::GorunenAdGecerli(op.gorunenAd)) return h;
  auto kapali = sifrele(op.ad, op.totpSirri);
  if (!kapali) return kapali.hata();
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    pg::Parametreler p;
    p.Metin(op.ad).Metin(op.gorunenAd).Metin(hesap::RolAdi(op.rol)).Metin(op.parolaOzeti);
    // $6 is used twice, so olusturuldu and degisti start equal.
    sirBagla(p, *kapali).Tamsayi(simdi());
    auto s = db_.Calistir(
        "INSERT INTO operatorler (ad, gorunen_ad, rol, parola_ozeti, totp_sirri, olusturuldu, degisti) "
        "VALUES ($1, $2, $3, $4, $5, $6, $6)",
        p);
    // The unique ad column turns a duplicate name into ErrCakisma, which is reported as
    // ErrOperatorVar with the name.
    if (!s && s.hata().Iceriyor(ErrCakisma())) return Hata::Sar("", hesap::ErrOperatorVar(), ": " + op.ad);
    if (!s) return s.hata();
    olay = operatorEklendiOlayi(yapan, op);
    return {};
  });
}

// The columns are read under kilit_, and the key is loaded there only when the row has a secret;
// decryption runs after the lock is released. No row gives an empty optional, not an error.
Beklenen<std::optional<hesap::Operator>> PgOperatorDeposu::Bul(std::string_view ad) {
  hesap::Operator op;
  std::optional<Baytlar> kapali;
  {
    std::lock_guard kilit(kilit_);
    auto s = db_.Calistir(
        "SELECT ad, gorunen_ad, rol, parola_ozeti, totp_sirri, totp_son_adim FROM operatorler WHERE ad = $1",
        pg::Parametreler().Metin(ad));
    if (!s) return s.hata();
    if (s->Satirlar() == 0) return std::optional<hesap::Operator>();
    op.ad = s->Metin(0, 0);
    op.gorunenAd = s->Metin(0, 1);
    // A rol text the program does not know fails the whole lookup rather than mapping to some
    // default role.
    auto rol = hesap::RolCoz(s->Metin(0, 2));
    if (!rol) return rol.hata();
    op.rol = *rol;
    op.parolaOzeti = s->Metin(0, 3);
    if (!s->BosMu(0, 4)) kapali = s->BaytlarAl(0, 4);
    if (!s->BosMu(0, 5)) op.totpSonAdim = s->Tamsayi(0, 5);
    if (kapali && !anahtar_) {
      auto a = anahtarKaynagi_();
      if (!a) return a.hata();
      anahtar_ = std::move(*a);
    }
  }
  if (kapali) {
    auto sir = GizliCoz(*anahtar_, *kapali, totpBaglami(op.ad));
    // The error names the operator and the field, so a secret that will not decrypt can be traced
    // to its row.
    if (!sir) return Hata::Sar("", sir.hata(), " (operatör " + op.ad + ", TOTP sırrı)");
    op.totpSirri = std::move(*sir);
  }
  return std::optional<hesap::Operator>(std::move(op));
}

// The subquery counts only tokens that are not revoked and have no expiry or one later than now.
// Example: now = 1000 and tokens with bitis NULL, 900 and 1500, none revoked → count 2. The TOTP
// flag is just the secret's presence, read without decrypting it.
Beklenen<std::vector<hesap::OperatorOzeti>> PgOperatorDeposu::Listele() {
  std::lock_guard kilit(kilit_);
  auto s = db_.Calistir(
      "SELECT o.ad, o.gorunen_ad, o.rol, o.totp_sirri IS NOT NULL, "
      "(SELECT count(*) FROM jetonlar j WHERE j.operator_id = o.id AND j.silindi IS NULL "
      "AND (j.bitis IS NULL OR j.bitis > $1)) FROM operatorler o ORDER BY o.ad",
      pg::Parametreler().Tamsayi(simdi()));
  if (!s) return s.hata();
  std::vector<hesap::OperatorOzeti> liste;
  for (int i = 0; i < s->Satirlar(); ++i) {
    auto rol = hesap::RolCoz(s->Metin(i, 2));
    if (!rol) return rol.hata();
    liste.push_back({s->Metin(i, 0), s->Metin(i, 1), *rol, s->Mantiksal(i, 3), static_cast<int>(s->Tamsayi(i, 4))});
  }
  return liste;
}

// Deleting the row also removes the operator's tokens through jetonlar's ON DELETE CASCADE, while
// sessions keep their rows with operator_id set to NULL.
Hata PgOperatorDeposu::Sil(std::string_view ad, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    if (Hata h = sonYoneticiDegil(ad)) return h;
    auto id = operatorId(ad);
    if (!id) return id.hata();
    auto s = db_.Calistir("DELETE FROM operatorler WHERE id = $1", pg::Parametreler().Tamsayi(*id));
    if (!s) return s.hata();
    olay = operatorSilindiOlayi(yapan, ad);
    return {};
  });
}

Hata PgOperatorDeposu::RolDegistir(std::string_view ad, Rol rol, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    // Promoting someone to yonetici never removes an admin, so only the other roles need the
    // last-admin check. Example: demoting the only yonetici to teknisyen is refused.
    if (rol != Rol::yonetici) {
      if (Hata h = sonYoneticiDegil(ad)) return h;
    }
    auto id = operatorId(ad);
    if (!id) return id.hata();
    auto s = db_.Calistir("UPDATE operatorler SET rol = $2, degisti = $3 WHERE id = $1",
                          pg::Parametreler().Tamsayi(*id).Metin(hesap::RolAdi(rol)).Tamsayi(simdi()));
    if (!s) return s.hata();
    olay = rolDegistiOlayi(yapan, ad, rol);
    return {};
  });
}

// The hash is stored as given; this method neither computes nor checks it.
Hata PgOperatorDeposu::ParolaDegistir(std::string_view ad, std::string_view parolaOzeti, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    auto s = db_.Calistir("UPDATE operatorler SET parola_ozeti = $2, degisti = $3 WHERE id = $1",
                          pg::Parametreler().Tamsayi(*id).Metin(parolaOzeti).Tamsayi(simdi()));
    if (!s) return s.hata();
    olay = parolaDegistiOlayi(yapan, ad);
    return {};
  });
}

// sir = nullopt binds NULL and removes TOTP. totp_son_adim is reset so the last accepted step of
// an old secret cannot block codes of the new one. The event records only whether a secret is now
// set.
Hata PgOperatorDeposu::TotpAyarla(std::string_view ad, const std::optional<std::string>& sir,
                                  const hesap::Yapan& yapan) {
  auto kapali = sifrele(ad, sir);
  if (!kapali) return kapali.hata();
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    pg::Parametreler p;
    p.Tamsayi(*id);
    sirBagla(p, *kapali).Tamsayi(simdi());
    auto s = db_.Calistir("UPDATE operatorler SET totp_sirri = $2, totp_son_adim = NULL, degisti = $3 WHERE id = $1", p);
    if (!s) return s.hata();
    olay = totpDegistiOlayi(yapan, ad, sir.has_value());
    return {};
  });
}

// This runs outside any transaction: the single conditional UPDATE writes the step only when it is
// newer than the stored one. Example: stored 100, adim 101 → true; adim 100 again or 99 → false,
// so each step is reported as new only once. An unknown name also gives false.
Beklenen<bool> PgOperatorDeposu::TotpAdimiYaz(std::string_view ad, std::int64_t adim) {
  std::lock_guard kilit(kilit_);
  auto s = db_.Calistir(
      "UPDATE operatorler SET totp_son_adim = $2 WHERE ad = $1 AND (totp_son_adim IS NULL OR totp_son_adim < $2)",
      pg::Parametreler().Metin(ad).Tamsayi(adim));
  if (!s) return s.hata();
  return s->Degisen() > 0;
}

// Only the token's digest is stored. No expiry binds NULL, which Listele and JetonlariSil treat as
// never expiring.
Hata PgOperatorDeposu::JetonEkle(std::string_view ad, const hesap::KayitliJeton& jeton, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    pg::Parametreler p;
    p.Tamsayi(*id).Bayt(ozetBaytlari(jeton.ozet)).Tamsayi(simdi());
    if (jeton.bitis) {
      p.Tamsayi(saniye(*jeton.bitis));
    } else {
      p.Bos();
    }
    auto s = db_.Calistir("INSERT INTO jetonlar (operator_id, ozet, olusturuldu, bitis) VALUES ($1, $2, $3, $4)", p);
    if (!s) return s.hata();
    olay = jetonOlusturulduOlayi(yapan, ad, jeton.bitis);
    return {};
  });
}

// sayi is filled inside the callback and is returned only when the transaction reported no error.
Beklenen<int> PgOperatorDeposu::JetonlariSil(std::string_view ad, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  int sayi = 0;
  Hata h = islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    // Expired tokens are closed too, without counting them as revoked.
    auto s = db_.Calistir(
        "UPDATE jetonlar SET silindi = $2 WHERE operator_id = $1 AND silindi IS NULL "
        "RETURNING bitis IS NULL OR bitis > $2",
        pg::Parametreler().Tamsayi(*id).Tamsayi(simdi()));
    if (!s) return s.hata();
    // Each returned row says whether that token was still valid at now. Example: open tokens with
    // bitis NULL, 500 and 2000 at now = 1000 → all three get silindi = 1000, and sayi = 2.
    for (int i = 0; i < s->Satirlar(); ++i) sayi += s->Mantiksal(i, 0) ? 1 : 0;
    olay = jetonlarIptalOlayi(yapan, ad, sayi);
    return {};
  });
  if (h) return h;
  return sayi;
}

// Revoked tokens are not found. Expiry is not checked here; it is returned in bitis for the caller
// to judge. kullanilmadi stays true while ilk_kullanim is NULL.
Beklenen<std::optional<hesap::JetonSahibi>> PgOperatorDeposu::JetonBul(const hesap::JetonOzeti& ozet) {
  std::lock_guard kilit(kilit_);
  auto s = db_.Calistir(
      "SELECT o.ad, o.rol, j.bitis, j.ilk_kullanim IS NULL, o.gorunen_ad FROM jetonlar j "
      "JOIN operatorler o ON o.id = j.operator_id WHERE j.ozet = $1 AND j.silindi IS NULL",
      pg::Parametreler().Bayt(ozetBaytlari(ozet)));
  if (!s) return s.hata();
  if (s->Satirlar() == 0) return std::optional<hesap::JetonSahibi>();
  auto rol = hesap::RolCoz(s->Metin(0, 1));
  if (!rol) return rol.hata();
  // bitis starts empty and is set below only when the column is not NULL.
  hesap::JetonSahibi j{s->Metin(0, 0), s->Metin(0, 4), *rol, {ozet, std::nullopt}};
  if (!s->BosMu(0, 2)) j.jeton.bitis = Saat::DuvarAni(std::chrono::seconds(s->Tamsayi(0, 2)));
  j.kullanilmadi = s->Mantiksal(0, 3);
  return std::optional<hesap::JetonSahibi>(std::move(j));
}

// Only the first use is recorded. The condition ilk_kullanim IS NULL lets exactly one UPDATE match
// even when relays race, and the RETURNING subquery supplies the owner's name for the audit event.
Hata PgOperatorDeposu::JetonKullanildi(const hesap::JetonOzeti& ozet, std::string_view adres) {
  std::lock_guard kilit(kilit_);
  bool zatenVardi = false;
  Hata h = islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto s = db_.Calistir(
        "UPDATE jetonlar SET ilk_kullanim = $2 WHERE ozet = $1 AND ilk_kullanim IS NULL "
        "RETURNING (SELECT ad FROM operatorler WHERE id = operator_id)",
        pg::Parametreler().Bayt(ozetBaytlari(ozet)).Tamsayi(simdi()));
    if (!s) return s.hata();
    if (s->Satirlar() == 0) {
      // Another call recorded it first: nothing to write, so no audit record either.
      zatenVardi = true;
      return Hata::Yeni("jeton zaten kullanılmış");
    }
    std::string ad = s->Metin(0, 0);
    olay = jetonIlkKullanildiOlayi(ad, adres);
    return {};
  });
  // The callback's error only served to leave it without setting olay; to the caller, an
  // already-used token counts as success.
  if (zatenVardi) return {};
  return h;
}

}  // namespace yorvel::relay
