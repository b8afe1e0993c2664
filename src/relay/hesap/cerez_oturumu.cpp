/*
 * Keeps cookie sessions in a map keyed by the hex SHA-256 of the cookie, so the cookie text is not
 * stored, and every lookup hashes the presented cookie the same way. One mutex guards the map. Ac
 * makes a session and may evict one to stay under enCok, while Bul and Canli look a session up and
 * apply both time limits. The password stamp given to Ac is handed back for the caller to compare.
 */
#include "relay/hesap/cerez_oturumu.h"

#include <openssl/crypto.h>

#include "relay/hesap/kisisel_jeton.h"
#include "relay/hesap/rastgele.h"
#include "temel/metin.h"

namespace yorvel::relay::hesap {
namespace {

std::string ozet(std::string_view cerez) { return Onaltilik(JetonOzetle(cerez)); }

Beklenen<std::string> rastgeleOnaltilik() {
  auto b = RastgeleBaytlar(32);
  if (!b) return b.hata();
  return Onaltilik(*b);
}

}  // namespace

// The stamp is the hex SHA-256 of the encoded hash, so a changed password gives a different stamp.
std::string ParolaDamgasi(std::string_view parolaOzeti) { return ozet(parolaOzeti); }

CerezOturumlari::CerezOturumlari(SaatPtr saat, CerezAyarlari ayarlar)
    : saat_(std::move(saat)), ayarlar_(ayarlar) {}

// Both limits are strict: with the defaults, a session opened at 09:00 and last used at 16:40 is
// live at 16:59 but not at 17:00, and one unused since 10:00 is dead at 10:30.
bool CerezOturumlari::canli(const Oturum& o, Saat::An simdi) const {
  return simdi - o.baslangic < ayarlar_.enUzun && simdi - o.son < ayarlar_.bosta;
}

Beklenen<YeniCerez> CerezOturumlari::Ac(std::string ad, std::string damga) {
  // The random values are made before the lock is taken, so other threads are not held while they
  // are made.
  auto cerez = rastgeleOnaltilik();
  if (!cerez) return cerez.hata();
  auto csrf = rastgeleOnaltilik();
  if (!csrf) return csrf.hata();
  const Saat::An simdi = saat_->Simdi();
  std::lock_guard kilit(kilit_);
  // A full table first drops ended sessions; only when none has ended does the one idle longest
  // (smallest son, found by a linear scan) give its place.
  if (oturumlar_.size() >= ayarlar_.enCok) {
    std::erase_if(oturumlar_, [&](const auto& o) { return !canli(o.second, simdi); });
  }
  if (oturumlar_.size() >= ayarlar_.enCok) {
    auto enEski = oturumlar_.begin();
    for (auto i = oturumlar_.begin(); i != oturumlar_.end(); ++i) {
      if (i->second.son < enEski->second.son) enEski = i;
    }
    oturumlar_.erase(enEski);
  }
  oturumlar_[ozet(*cerez)] = Oturum{std::move(ad), std::move(damga), *csrf, simdi, simdi};
  return YeniCerez{std::move(*cerez), std::move(*csrf)};
}

std::optional<std::string> CerezOturumlari::Bul(std::string_view cerez, std::string* damga) {
  const Saat::An simdi = saat_->Simdi();
  std::lock_guard kilit(kilit_);
  auto i = oturumlar_.find(ozet(cerez));
  if (i == oturumlar_.end()) return std::nullopt;
  // An ended session found here is removed at once rather than left for Ac's sweep.
  if (!canli(i->second, simdi)) {
    oturumlar_.erase(i);
    return std::nullopt;
  }
  // Each successful Bul moves the idle deadline on.
  i->second.son = simdi;
  if (damga != nullptr) *damga = i->second.damga;
  return i->second.ad;
}

std::optional<std::string> CerezOturumlari::Canli(std::string_view cerez, std::string* damga) const {
  const Saat::An simdi = saat_->Simdi();
  std::lock_guard kilit(kilit_);
  auto i = oturumlar_.find(ozet(cerez));
  if (i == oturumlar_.end() || !canli(i->second, simdi)) return std::nullopt;
  if (damga != nullptr) *damga = i->second.damga;
  return i->second.ad;
}

bool CerezOturumlari::CsrfDogru(std::string_view cerez, std::string_view csrf) {
  std::lock_guard kilit(kilit_);
  auto i = oturumlar_.find(ozet(cerez));
  if (i == oturumlar_.end()) return false;
  const std::string& beklenen = i->second.csrf;
  // The lengths are compared first because CRYPTO_memcmp compares a fixed count of bytes.
  return csrf.size() == beklenen.size() && CRYPTO_memcmp(csrf.data(), beklenen.data(), beklenen.size()) == 0;
}

void CerezOturumlari::Kapat(std::string_view cerez) {
  std::lock_guard kilit(kilit_);
  oturumlar_.erase(ozet(cerez));
}

void CerezOturumlari::OperatorunuKapat(std::string_view ad) {
  std::lock_guard kilit(kilit_);
  // Every session is scanned, as the map is keyed by cookie digest, not by operator.
  std::erase_if(oturumlar_, [&](const auto& o) { return o.second.ad == ad; });
}

std::size_t CerezOturumlari::Sayi() const {
  std::lock_guard kilit(kilit_);
  return oturumlar_.size();
}

}  // namespace yorvel::relay::hesap
