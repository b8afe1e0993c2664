/*
 * Matches audit records against a filter, and keeps records in a mutex-guarded vector for the
 * in-memory store.
 */
#include "relay/denetim/depo.h"

namespace yorvel::relay::denetim {

bool Uyuyor(const DenetimSuzgeci& s, const DenetimKaydi& k) {
  // Every condition must hold. An empty text field, an absent time bound or an `ilkSira` of 0 lets
  // every record through on that count.
  if (!s.cihaz.empty() && k.cihaz != s.cihaz) return false;
  if (!s.operatorAdi.empty() && k.operatorAdi != s.operatorAdi) return false;
  if (s.sonra && k.zaman < *s.sonra) return false;
  if (s.once && k.zaman >= *s.once) return false;
  if (k.sira < s.ilkSira) return false;
  return true;
}

// The default filter reads every record and passes on only those that match. An error from the
// handler stops the read and is returned.
Hata DenetimDeposu::Suz(const DenetimSuzgeci& suzgec, const KayitIsleyici& isleyici) const {
  return Oku([&](const DenetimKaydi& k) -> Hata {
    if (!Uyuyor(suzgec, k)) return {};
    return isleyici(k);
  });
}

Hata BellekDeposu::Ekle(const DenetimKaydi& kayit) {
  std::lock_guard kilit(kilit_);
  kayitlar_.push_back(kayit);
  return {};
}

Beklenen<std::optional<DenetimKaydi>> BellekDeposu::Son() const {
  std::lock_guard kilit(kilit_);
  // An empty store gives an empty optional, not an error.
  if (kayitlar_.empty()) return std::optional<DenetimKaydi>();
  return std::optional<DenetimKaydi>(kayitlar_.back());
}

Hata BellekDeposu::Oku(const KayitIsleyici& isleyici) const {
  // A copy, so that the reader's callback runs with no lock held.
  std::vector<DenetimKaydi> kopya;
  {
    std::lock_guard kilit(kilit_);
    kopya = kayitlar_;
  }
  for (const auto& k : kopya) {
    if (Hata h = isleyici(k)) return h;
  }
  return {};
}

}  // namespace yorvel::relay::denetim
