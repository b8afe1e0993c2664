/*
 * Keeps two tables of the same shape, one keyed by account name and one by address. Each is a hash
 * map of counters plus a list ordered by last touch, and every Durum holds its own position in
 * that list, so it can be moved or removed without a search. Bekleme reads both tables, Basarisiz
 * counts in both, and Basarili clears only the account's entry. One mutex guards all of it.
 */
#include "relay/hesap/giris_siniri.h"

#include <algorithm>

namespace yorvel::relay::hesap {

GirisSiniri::GirisSiniri(SaatPtr saat, GirisSiniriAyarlari ayarlar)
    : saat_(std::move(saat)), ayarlar_(ayarlar) {
  // Clamped so that a lock always follows at least one failure, and so that eviction runs only
  // when the table holds a key.
  ayarlar_.esik = std::max(ayarlar_.esik, 1);
  ayarlar_.enCokKayit = std::max<std::size_t>(ayarlar_.enCokKayit, 1);
}

std::optional<Saat::Sure> GirisSiniri::kalan(Tablo& tablo, std::string_view anahtar, Saat::An simdi) {
  auto it = tablo.durumlar.find(std::string(anahtar));
  // A key never locked has kilitBitis at the clock's epoch, so it counts as free.
  if (it == tablo.durumlar.end() || it->second.kilitBitis <= simdi) return std::nullopt;
  return it->second.kilitBitis - simdi;
}

void GirisSiniri::say(Tablo& tablo, std::string_view anahtar, Saat::An simdi) {
  const std::string a(anahtar);
  auto it = tablo.durumlar.find(a);
  if (it == tablo.durumlar.end()) {
    // A new key in a full table takes the place of the least recently touched one, at the back of
    // the list.
    if (tablo.durumlar.size() >= ayarlar_.enCokKayit) {
      tablo.durumlar.erase(tablo.sira.back());
      tablo.sira.pop_back();
    }
    tablo.sira.push_front(a);
    it = tablo.durumlar.emplace(a, Durum{}).first;
    it->second.sirada = tablo.sira.begin();
  } else {
    // splice moves the node without invalidating the iterator stored in Durum.
    tablo.sira.splice(tablo.sira.begin(), tablo.sira, it->second.sirada);
  }
  Durum& d = it->second;
  // A failure after a quiet spell of unutma starts the count again, but never while a lock-out is
  // still running.
  if (d.basarisiz > 0 && simdi - d.son >= ayarlar_.unutma && d.kilitBitis <= simdi) d.basarisiz = 0;
  if (d.basarisiz < ayarlar_.esik + 64) ++d.basarisiz;  // past the longest lock, more counts nothing
  d.son = simdi;
  if (d.basarisiz >= ayarlar_.esik) {
    Saat::Sure kilit = ayarlar_.ilkKilit;
    // With the defaults, the 5th failure locks for 30 s and the 6th for 60 s, then 120, 240, 480
    // and 960 s. The 11th reaches 1920 s, which is cut to the 30-minute cap. Doubling stops once
    // the cap is reached, so high counts cannot overflow the duration.
    for (int i = ayarlar_.esik; i < d.basarisiz && kilit < ayarlar_.enUzunKilit; ++i) kilit *= 2;
    d.kilitBitis = simdi + std::min(kilit, ayarlar_.enUzunKilit);
  }
}

std::optional<Saat::Sure> GirisSiniri::Bekleme(std::string_view hesap, std::string_view adres) {
  const auto simdi = saat_->Simdi();
  std::lock_guard kilit(kilit_);
  auto h = kalan(hesaplar_, hesap, simdi);
  auto a = kalan(adresler_, adres, simdi);
  if (!h) return a;
  if (!a) return h;
  // When both keys are locked, the longer wait applies.
  return std::max(*h, *a);
}

void GirisSiniri::Basarisiz(std::string_view hesap, std::string_view adres) {
  const auto simdi = saat_->Simdi();
  std::lock_guard kilit(kilit_);
  say(hesaplar_, hesap, simdi);
  say(adresler_, adres, simdi);
}

void GirisSiniri::Basarili(std::string_view hesap) {
  std::lock_guard kilit(kilit_);
  auto it = hesaplar_.durumlar.find(std::string(hesap));
  if (it == hesaplar_.durumlar.end()) return;
  hesaplar_.sira.erase(it->second.sirada);
  hesaplar_.durumlar.erase(it);
}

std::size_t GirisSiniri::HesapSayisi() const {
  std::lock_guard kilit(kilit_);
  return hesaplar_.durumlar.size();
}

std::size_t GirisSiniri::AdresSayisi() const {
  std::lock_guard kilit(kilit_);
  return adresler_.durumlar.size();
}

}  // namespace yorvel::relay::hesap
