/*
 * Keeps a bounded in-memory log of numbered JSON events. Ekle builds each one under the lock,
 * drops the oldest past either limit and wakes readers. Oku waits for a newer number or a stop,
 * returns everything after a given number, and counts what was dropped before the reader got it.
 */
#include "relay/cekirdek/olay.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>

namespace yorvel::relay {
namespace {

void metinYaz(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* anahtar, const std::string& s) {
  w.Key(anahtar);
  w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

}  // namespace

std::string ZamanMetni(std::chrono::system_clock::time_point an) {
  std::time_t t = std::chrono::system_clock::to_time_t(an);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char metin[32];
  // The formatted time is twenty characters and a NUL, well within the buffer.
  std::strftime(metin, sizeof metin, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return metin;
}

OlayGunlugu::OlayGunlugu(std::size_t enCokOlay, std::size_t enCokBayt)
    : enCokOlay_(enCokOlay), enCokBayt_(enCokBayt) {}

void OlayGunlugu::Ekle(const OlayKaydi& k, std::chrono::system_clock::time_point zaman) {
  std::lock_guard<std::mutex> kilit(kilit_);
  Olay o;
  o.no = ++sonNo_;
  rapidjson::StringBuffer tampon;
  rapidjson::Writer<rapidjson::StringBuffer> w(tampon);
  w.StartObject();
  w.Key("no");
  w.Uint64(o.no);
  metinYaz(w, "zaman", ZamanMetni(zaman));
  metinYaz(w, "tur", k.tur);
  if (!k.kod.empty()) metinYaz(w, "kod", k.kod);
  if (!k.oturum.empty()) metinYaz(w, "oturum", k.oturum);
  if (!k.operatorAdi.empty()) metinYaz(w, "operator", k.operatorAdi);
  if (!k.neden.empty()) metinYaz(w, "neden", k.neden);
  if (!k.mesaj.empty()) {
    w.Key("mesaj");
    // The message text is written as given, with no check, as the object's value.
    w.RawValue(k.mesaj.c_str(), k.mesaj.size(), rapidjson::kObjectType);
  }
  w.EndObject();
  o.json.assign(tampon.GetString(), tampon.GetSize());
  o.oturum = k.oturum;
  o.operatorAdi = k.operatorAdi;
  // The byte count covers the JSON and the two copied strings; the same sum is taken off at
  // eviction.
  bayt_ += o.json.size() + o.oturum.size() + o.operatorAdi.size();
  olaylar_.push_back(std::move(o));
  // The newest event always stays, even when it alone exceeds the byte limit.
  while (olaylar_.size() > 1 && (olaylar_.size() > enCokOlay_ || bayt_ > enCokBayt_)) {
    bayt_ -= olaylar_.front().json.size() + olaylar_.front().oturum.size() + olaylar_.front().operatorAdi.size();
    olaylar_.pop_front();
  }
  kosul_.notify_all();
}

OlayGunlugu::Okunan OlayGunlugu::Oku(std::uint64_t sonra, std::chrono::milliseconds sure) {
  std::unique_lock<std::mutex> kilit(kilit_);
  // Returns at once when an event newer than sonra exists or the log is stopped; otherwise waits
  // up to sure, so an empty result can mean a time-out.
  kosul_.wait_for(kilit, sure, [&] { return durdu_ || sonNo_ > sonra; });
  Okunan sonuc;
  for (const Olay& o : olaylar_) {
    if (o.no > sonra) sonuc.olaylar.push_back(o);
  }
  const std::uint64_t ilk = olaylar_.empty() ? sonNo_ + 1 : olaylar_.front().no;
  // With sonra 10 and the oldest kept event 15, events 11 to 14 were dropped unseen, so kayip is
  // 4.
  if (ilk > sonra + 1 && sonra < sonNo_) sonuc.kayip = ilk - 1 - sonra;
  return sonuc;
}

std::uint64_t OlayGunlugu::SonNo() const {
  std::lock_guard<std::mutex> kilit(kilit_);
  return sonNo_;
}

void OlayGunlugu::Durdur() {
  std::lock_guard<std::mutex> kilit(kilit_);
  durdu_ = true;
  kosul_.notify_all();
}

}  // namespace yorvel::relay
