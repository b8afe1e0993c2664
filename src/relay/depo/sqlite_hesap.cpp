/*
 * Stores operators and their tokens in SQLite and records an audit event for each change. Every
 * changing method takes kilit_ and hands islemde a lambda that checks and writes rows and fills in
 * the audit event; islemde chains that event through denetim_ and then commits, so a change and
 * its record are committed together or not at all. TOTP secrets are encrypted with the key from
 * anahtarAl before the lock is taken and decrypted after it is released, each time under
 * totpBaglami of the operator's name. Times are kept as whole seconds since the epoch.
 */
#include "relay/depo/sqlite_hesap.h"

#include "relay/denetim/gunluk.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/hesap_olaylari.h"

namespace yorvel::relay {
namespace {

using hesap::Rol;

// Drops everything below a second, so a time 12.9 s after the epoch is stored as 12; expiry
// comparisons in the queries work on these integers.
std::int64_t saniye(Saat::DuvarAni t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Binds the encrypted secret as a blob, or SQL NULL when there is none; a NULL totp_sirri is what
// Listele reports as TOTP being off.
void sirBagla(sqlite::Ifade& s, int no, const std::optional<Baytlar>& kapali) {
  if (kapali) {
    s.BaglaBaytlar(no, *kapali);
  } else {
    s.BaglaBos(no);
  }
}

}  // namespace

SqliteOperatorDeposu::SqliteOperatorDeposu(sqlite::Veritabani& db, AnahtarKaynagi anahtar, SaatPtr saat)
    : db_(db), denetim_(db), anahtarKaynagi_(std::move(anahtar)), saat_(std::move(saat)) {}

// Calls anahtarKaynagi_ only until it first succeeds and keeps that key for later calls; a failure
// is returned and not remembered, so the next call asks again.
Beklenen<Baytlar> SqliteOperatorDeposu::anahtarAl() {
  if (!anahtar_) {
    auto a = anahtarKaynagi_();
    if (!a) return a.hata();
    anahtar_ = std::move(*a);
  }
  return *anahtar_;
}

// Order: begin, let degistir write its rows and fill `olay`, chain the event with the wall time
// floored to microseconds, then commit. If degistir or the chaining fails, the function returns
// before Onayla is reached. Callers already hold kilit_.
Hata SqliteOperatorDeposu::islemde(const std::function<Hata(denetim::DenetimOlayi&)>& degistir) {
  auto islem = sqlite::Islem::Baslat(db_);
  if (!islem) return islem.hata();
  denetim::DenetimOlayi olay;
  if (Hata h = degistir(olay)) return h;
  const auto zaman = std::chrono::floor<std::chrono::microseconds>(saat_->DuvarSimdi());
  auto kayit = denetim::Zincirle(denetim_, olay, zaman);
  if (!kayit) return kayit.hata();
  return islem->Onayla();
}

// Maps a name to its row id; an unknown name yields ErrOperatorYok wrapped with the name, which
// the methods working on an existing operator pass straight back.
Beklenen<std::int64_t> SqliteOperatorDeposu::operatorId(std::string_view ad) {
  auto s = db_.Hazirla("SELECT id FROM operatorler WHERE ad = ?1");
  if (!s) return s.hata();
  s->Bagla(1, ad);
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return Hata::Sar("", hesap::ErrOperatorYok(), ": " + std::string(ad));
  return s->Tamsayi(0);
}

// Fails with ErrSonYonetici when `ad` is a manager and at most one manager exists. Example: with
// managers a and b, checking a reads 1 and 2 and passes; with only a left it reads 1 and 1 and
// fails. Callers run it inside their transaction after operatorId has found the name.
Hata SqliteOperatorDeposu::sonYoneticiDegil(std::string_view ad) {
  auto s = db_.Hazirla(
      "SELECT (SELECT rol FROM operatorler WHERE ad = ?1) = 'yonetici', "
      "(SELECT count(*) FROM operatorler WHERE rol = 'yonetici')");
  if (!s) return s.hata();
  s->Bagla(1, ad);
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (s->Tamsayi(0) == 1 && s->Tamsayi(1) <= 1) return hesap::ErrSonYonetici();
  return {};
}

Hata SqliteOperatorDeposu::Ekle(const hesap::Operator& op, const hesap::Yapan& yapan) {
  if (Hata h = hesap::OperatorAdiGecerli(op.ad)) return h;
  if (Hata h = hesap::GorunenAdGecerli(op.gorunenAd)) return h;
  std::optional<Baytlar> kapali;
  // The secret is encrypted up front, outside kilit_ and the transaction, with a context built
  // from the new name; Bul decrypts with the context of the same name.
  if (op.totpSirri) {
    auto anahtar = anahtarAl();
    if (!anahtar) return anahtar.hata();
    auto k = GizliSifrele(*anahtar, *op.totpSirri, totpBaglami(op.ad));
    if (!k) return k.hata();
    kapali = std::move(*k);
  }
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    // The duplicate check and the INSERT share one transaction; a taken name returns
    // ErrOperatorVar wrapped with the name and no row or audit record is committed.
    auto var = db_.Hazirla("SELECT 1 FROM operatorler WHERE ad = ?1");
    if (!var) return var.hata();
    var->Bagla(1, op.ad);
    auto satir = var->Adim();
    if (!satir) return satir.hata();
    if (*satir) return Hata::Sar("", hesap::ErrOperatorVar(), ": " + op.ad);
    auto s = db_.Hazirla(
        "INSERT INTO operatorler (ad, gorunen_ad, rol, parola_ozeti, totp_sirri, olusturuldu, degisti) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    if (!s) return s.hata();
    s->Bagla(1, op.ad).Bagla(2, op.gorunenAd).Bagla(3, hesap::RolAdi(op.rol)).Bagla(4, op.parolaOzeti);
    sirBagla(*s, 5, kapali);
    s->Bagla(6, saniye(saat_->DuvarSimdi()));
    if (Hata h = s->Yurut()) return h;
    olay = operatorEklendiOlayi(yapan, op);
    return {};
  });
}

Beklenen<std::optional<hesap::Operator>> SqliteOperatorDeposu::Bul(std::string_view ad) {
  hesap::Operator op;
  std::optional<Baytlar> kapali;
  {
    // Only the row read happens under kilit_; the decryption after this block works on the values
    // already copied out.
    std::lock_guard kilit(kilit_);
    auto s = db_.Hazirla(
        "SELECT ad, gorunen_ad, rol, parola_ozeti, totp_sirri, totp_son_adim FROM operatorler WHERE ad = ?1");
    if (!s) return s.hata();
    s->Bagla(1, ad);
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) return std::optional<hesap::Operator>();
    op.ad = s->Metin(0);
    op.gorunenAd = s->Metin(1);
    auto rol = hesap::RolCoz(s->Metin(2));
    if (!rol) return rol.hata();
    op.rol = *rol;
    op.parolaOzeti = s->Metin(3);
    if (!s->BosMu(4)) kapali = s->BaytlarAl(4);
    if (!s->BosMu(5)) op.totpSonAdim = s->Tamsayi(5);
  }
  if (kapali) {
    auto anahtar = anahtarAl();
    if (!anahtar) return anahtar.hata();
    // A failed decryption is wrapped with the operator's name so the error says whose secret could
    // not be read.
    auto sir = GizliCoz(*anahtar, *kapali, totpBaglami(op.ad));
    if (!sir) return Hata::Sar("", sir.hata(), " (operatör " + op.ad + ", TOTP sırrı)");
    op.totpSirri = std::move(*sir);
  }
  return std::optional<hesap::Operator>(std::move(op));
}

Beklenen<std::vector<hesap::OperatorOzeti>> SqliteOperatorDeposu::Listele() {
  std::lock_guard kilit(kilit_);
  // The token count covers live tokens only: not revoked and either without expiry or expiring
  // after now, bound as ?1. Example: one revoked, one expired yesterday and one without expiry
  // give 1.
  auto s = db_.Hazirla(
      "SELECT o.ad, o.gorunen_ad, o.rol, o.totp_sirri IS NOT NULL, "
      "(SELECT count(*) FROM jetonlar j WHERE j.operator_id = o.id AND j.silindi IS NULL "
      "AND (j.bitis IS NULL OR j.bitis > ?1)) FROM operatorler o ORDER BY o.ad");
  if (!s) return s.hata();
  s->Bagla(1, saniye(saat_->DuvarSimdi()));
  std::vector<hesap::OperatorOzeti> liste;
  for (;;) {
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) break;
    auto rol = hesap::RolCoz(s->Metin(2));
    if (!rol) return rol.hata();
    liste.push_back({s->Metin(0), s->Metin(1), *rol, s->Tamsayi(3) != 0, static_cast<int>(s->Tamsayi(4))});
  }
  return liste;
}

Hata SqliteOperatorDeposu::Sil(std::string_view ad, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    if (Hata h = sonYoneticiDegil(ad)) return h;
    auto s = db_.Hazirla("DELETE FROM operatorler WHERE id = ?1");
    if (!s) return s.hata();
    s->Bagla(1, *id);
    if (Hata h = s->Yurut()) return h;
    olay = operatorSilindiOlayi(yapan, ad);
    return {};
  });
}

Hata SqliteOperatorDeposu::RolDegistir(std::string_view ad, Rol rol, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    // Only a change away from yonetici can lower the manager count, so promoting or keeping the
    // role skips the check.
    if (rol != Rol::yonetici) {
      if (Hata h = sonYoneticiDegil(ad)) return h;
    }
    auto s = db_.Hazirla("UPDATE operatorler SET rol = ?2, degisti = ?3 WHERE id = ?1");
    if (!s) return s.hata();
    s->Bagla(1, *id).Bagla(2, hesap::RolAdi(rol)).Bagla(3, saniye(saat_->DuvarSimdi()));
    if (Hata h = s->Yurut()) return h;
    olay = rolDegistiOlayi(yapan, ad, rol);
    return {};
  });
}

Hata SqliteOperatorDeposu::ParolaDegistir(std::string_view ad, std::string_view parolaOzeti, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    auto s = db_.Hazirla("UPDATE operatorler SET parola_ozeti = ?2, degisti = ?3 WHERE id = ?1");
    if (!s) return s.hata();
    s->Bagla(1, *id).Bagla(2, parolaOzeti).Bagla(3, saniye(saat_->DuvarSimdi()));
    if (Hata h = s->Yurut()) return h;
    olay = parolaDegistiOlayi(yapan, ad);
    return {};
  });
}

Hata SqliteOperatorDeposu::TotpAyarla(std::string_view ad, const std::optional<std::string>& sir,
                                      const hesap::Yapan& yapan) {
  std::optional<Baytlar> kapali;
  if (sir) {
    auto anahtar = anahtarAl();
    if (!anahtar) return anahtar.hata();
    auto k = GizliSifrele(*anahtar, *sir, totpBaglami(ad));
    if (!k) return k.hata();
    kapali = std::move(*k);
  }
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    // Clearing totp_son_adim lets the new secret's first step be accepted, since TotpAdimiYaz only
    // stores steps greater than the stored one; a missing `sir` binds NULL and turns TOTP off.
    auto s = db_.Hazirla("UPDATE operatorler SET totp_sirri = ?2, totp_son_adim = NULL, degisti = ?3 WHERE id = ?1");
    if (!s) return s.hata();
    s->Bagla(1, *id);
    sirBagla(*s, 2, kapali);
    s->Bagla(3, saniye(saat_->DuvarSimdi()));
    if (Hata h = s->Yurut()) return h;
    olay = totpDegistiOlayi(yapan, ad, sir.has_value());
    return {};
  });
}

Beklenen<bool> SqliteOperatorDeposu::TotpAdimiYaz(std::string_view ad, std::int64_t adim) {
  std::lock_guard kilit(kilit_);
  // The stored step only grows: with 100 stored, step 100 changes no row and yields false, step
  // 101 is stored and yields true; an unknown name also yields false. No audit record is written.
  auto s = db_.Hazirla(
      "UPDATE operatorler SET totp_son_adim = ?2 WHERE ad = ?1 AND (totp_son_adim IS NULL OR totp_son_adim < ?2)");
  if (!s) return s.hata();
  s->Bagla(1, ad).Bagla(2, adim);
  if (Hata h = s->Yurut()) return h;
  return db_.Degisen() > 0;
}

Hata SqliteOperatorDeposu::JetonEkle(std::string_view ad, const hesap::KayitliJeton& jeton, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  return islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    auto s = db_.Hazirla("INSERT INTO jetonlar (operator_id, ozet, olusturuldu, bitis) VALUES (?1, ?2, ?3, ?4)");
    if (!s) return s.hata();
    // The digest is stored as a blob, the same form JetonBul and JetonKullanildi bind when they
    // search for it.
    s->Bagla(1, *id).BaglaBaytlar(2, Baytlar(jeton.ozet.begin(), jeton.ozet.end()));
    s->Bagla(3, saniye(saat_->DuvarSimdi()));
    if (jeton.bitis) {
      s->Bagla(4, saniye(*jeton.bitis));
    } else {
      s->BaglaBos(4);
    }
    if (Hata h = s->Yurut()) return h;
    olay = jetonOlusturulduOlayi(yapan, ad, jeton.bitis);
    return {};
  });
}

Beklenen<int> SqliteOperatorDeposu::JetonlariSil(std::string_view ad, const hesap::Yapan& yapan) {
  std::lock_guard kilit(kilit_);
  int sayi = 0;
  Hata h = islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    auto id = operatorId(ad);
    if (!id) return id.hata();
    const std::int64_t simdi = saniye(saat_->DuvarSimdi());
    auto s = db_.Hazirla(
        "UPDATE jetonlar SET silindi = ?2 WHERE operator_id = ?1 AND silindi IS NULL "
        "AND (bitis IS NULL OR bitis > ?2)");
    if (!s) return s.hata();
    s->Bagla(1, *id).Bagla(2, simdi);
    if (Hata h2 = s->Yurut()) return h2;
    // Degisen is read right after the first UPDATE, so `sayi` counts only tokens that were still
    // live, and that number goes into the audit event.
    sayi = db_.Degisen();
    // Expired tokens are closed too, without counting them as revoked.
    auto eski = db_.Hazirla("UPDATE jetonlar SET silindi = ?2 WHERE operator_id = ?1 AND silindi IS NULL");
    if (!eski) return eski.hata();
    eski->Bagla(1, *id).Bagla(2, simdi);
    if (Hata h2 = eski->Yurut()) return h2;
    olay = jetonlarIptalOlayi(yapan, ad, sayi);
    return {};
  });
  if (h) return h;
  return sayi;
}

Beklenen<std::optional<hesap::JetonSahibi>> SqliteOperatorDeposu::JetonBul(const hesap::JetonOzeti& ozet) {
  std::lock_guard kilit(kilit_);
  // Revoked tokens are not found, but expiry is not checked here: an expired token is returned
  // with its bitis for the caller to judge.
  auto s = db_.Hazirla(
      "SELECT o.ad, o.rol, j.bitis, j.ilk_kullanim IS NULL, o.gorunen_ad FROM jetonlar j JOIN operatorler o ON o.id = j.operator_id "
      "WHERE j.ozet = ?1 AND j.silindi IS NULL");
  if (!s) return s.hata();
  s->BaglaBaytlar(1, Baytlar(ozet.begin(), ozet.end()));
  auto satir = s->Adim();
  if (!satir) return satir.hata();
  if (!*satir) return std::optional<hesap::JetonSahibi>();
  auto rol = hesap::RolCoz(s->Metin(1));
  if (!rol) return rol.hata();
  hesap::JetonSahibi j{s->Metin(0), s->Metin(4), *rol, {ozet, std::nullopt}};
  if (!s->BosMu(2)) j.jeton.bitis = Saat::DuvarAni(std::chrono::seconds(s->Tamsayi(2)));
  // kullanilmadi stays true while ilk_kullanim is NULL, that is until JetonKullanildi has stamped
  // the token.
  j.kullanilmadi = s->Tamsayi(3) != 0;
  return std::optional<hesap::JetonSahibi>(std::move(j));
}

Hata SqliteOperatorDeposu::JetonKullanildi(const hesap::JetonOzeti& ozet, std::string_view adres) {
  std::lock_guard kilit(kilit_);
  bool zatenVardi = false;
  Hata h = islemde([&](denetim::DenetimOlayi& olay) -> Hata {
    // The ilk_kullanim IS NULL condition lets only one call stamp the first use; RETURNING gives
    // the owner's name from the updated row for the audit event.
    auto s = db_.Hazirla(
        "UPDATE jetonlar SET ilk_kullanim = ?2 WHERE ozet = ?1 AND ilk_kullanim IS NULL "
        "RETURNING (SELECT ad FROM operatorler WHERE id = operator_id)");
    if (!s) return s.hata();
    s->BaglaBaytlar(1, Baytlar(ozet.begin(), ozet.end())).Bagla(2, saniye(saat_->DuvarSimdi()));
    auto satir = s->Adim();
    if (!satir) return satir.hata();
    if (!*satir) {
      // Another call recorded it first: nothing to write, so no audit record either.
      zatenVardi = true;
      return Hata::Yeni("jeton zaten kullanılmış");
    }
    std::string ad = s->Metin(0);
    olay = jetonIlkKullanildiOlayi(ad, adres);
    return {};
  });
  // The lambda's error only made islemde return before committing; a token that was already
  // stamped counts as success for the caller.
  if (zatenVardi) return {};
  return h;
}

}  // namespace yorvel::relay
