/*
 * Writes and reads the JSON state file. DurumMetni emits a version, the base64 secret and one
 * object per device. DurumCoz reverses this and rejects the whole file at the first fault, through
 * bozuk. The secret is decoded before any device, because each device's code is checked against
 * KodTuret of that secret and the device's parsed key. Reading also checks the time range, the
 * alias normalization and the uniqueness of codes, non-empty aliases and keys.
 */
#include "relay/depo/durum_dosyasi.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <set>

#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/kurallar.h"
#include "relay/cekirdek/json.h"
#include "relay/cekirdek/kod.h"

namespace yorvel::relay {
namespace {

// This is the only version DurumCoz accepts, and the only one DurumMetni writes.
constexpr int kSurum = 1;
constexpr std::int64_t kEnGecZaman = 253402300799;  // 9999-12-31T23:59:59Z, in seconds

// Every parse failure goes through this function, so all such messages share one prefix.
Hata bozuk(std::string_view neden) {
  return Hata::Yeni("relay: durum dosyası bozuk: " + std::string(neden));
}

// Returns null both for an absent member and for a member that is not a string, so callers test a
// single condition.
const rapidjson::Value* metinAlani(const rapidjson::Value& nesne, const char* ad) {
  const rapidjson::Value* v = Uye(nesne, ad);
  return v != nullptr && v->IsString() ? v : nullptr;
}

// Copies by the stored length instead of stopping at the first NUL.
std::string metin(const rapidjson::Value& v) { return std::string(v.GetString(), v.GetStringLength()); }

}  // namespace

std::string DurumMetni(const Durum& durum) {
  rapidjson::StringBuffer tampon;
  rapidjson::Writer<rapidjson::StringBuffer> w(tampon);
  w.StartObject();
  w.Key("surum");
  w.Int(kSurum);
  w.Key("sir");
  std::string sir = protokol::Base64Kodla(durum.sir);
  w.String(sir.c_str(), static_cast<rapidjson::SizeType>(sir.size()));
  w.Key("cihazlar");
  w.StartArray();
  // The map key is not written out; DurumCoz rebuilds it from each device's pubkey.
  for (const auto& [_, c] : durum.cihazlar) {
    w.StartObject();
    w.Key("pubkey");
    w.String(c.pubkey.c_str(), static_cast<rapidjson::SizeType>(c.pubkey.size()));
    w.Key("kod");
    w.String(c.kod.c_str(), static_cast<rapidjson::SizeType>(c.kod.size()));
    w.Key("takma_ad");
    w.String(c.takmaAd.c_str(), static_cast<rapidjson::SizeType>(c.takmaAd.size()));
    // A zero time point means the device was never seen, and the field is then left out. Reading a
    // file without the field leaves the time zero, so this case survives a round trip. Fractions
    // of a second are truncated.
    if (c.sonGorulme != std::chrono::system_clock::time_point{}) {
      w.Key("son_gorulme");
      w.Int64(std::chrono::duration_cast<std::chrono::seconds>(c.sonGorulme.time_since_epoch()).count());
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  // The JSON ends with a trailing newline.
  return std::string(tampon.GetString(), tampon.GetSize()) + "\n";
}

Beklenen<Durum> DurumCoz(std::string_view metinIcerik) {
  // A NUL byte anywhere in the text rejects the file before any JSON parsing.
  if (std::memchr(metinIcerik.data(), '\0', metinIcerik.size()) != nullptr) {
    return bozuk("NUL baytı içeriyor");
  }
  rapidjson::Document belge;
  if (Hata h = JsonOku(metinIcerik, belge)) return bozuk(h.Metin());
  if (!belge.IsObject()) return bozuk("nesne değil");
  const rapidjson::Value* surum = Uye(belge, "surum");
  if (surum == nullptr || !surum->IsInt() || surum->GetInt() != kSurum) {
    return bozuk("bilinmeyen sürüm");
  }
  Durum d;
  const rapidjson::Value* sir = metinAlani(belge, "sir");
  if (sir == nullptr) return bozuk("sir eksik");
  auto sirBaytlari = protokol::Base64Coz(metin(*sir));
  // The secret must decode to exactly 32 bytes; a 31-byte or 33-byte secret is refused.
  if (!sirBaytlari || sirBaytlari->size() != 32) return bozuk("sir 32 bayt base64 olmalı");
  d.sir = std::move(*sirBaytlari);

  const rapidjson::Value* cihazlar = Uye(belge, "cihazlar");
  if (cihazlar == nullptr || !cihazlar->IsArray()) return bozuk("cihazlar eksik");
  // These sets hold the codes and aliases already seen earlier in this file.
  std::set<std::string> kodlar, adlar;
  for (const auto& c : cihazlar->GetArray()) {
    if (!c.IsObject()) return bozuk("cihaz kaydı nesne değil");
    const rapidjson::Value* pub = metinAlani(c, "pubkey");
    const rapidjson::Value* kod = metinAlani(c, "kod");
    const rapidjson::Value* ad = metinAlani(c, "takma_ad");
    if (pub == nullptr || kod == nullptr || ad == nullptr) return bozuk("cihaz kaydında alan eksik");
    CihazKaydi k{metin(*pub), metin(*kod), metin(*ad), {}};
    if (const rapidjson::Value* son = Uye(c, "son_gorulme")) {
      // The accepted range is 0 up to kEnGecZaman inclusive. Negative values and non-integers are
      // refused.
      if (!son->IsInt64() || son->GetInt64() < 0 || son->GetInt64() > kEnGecZaman) {
        return bozuk("son_gorulme geçersiz");
      }
      k.sonGorulme = std::chrono::system_clock::time_point(std::chrono::seconds(son->GetInt64()));
    }
    auto genel = protokol::PubkeyCoz(k.pubkey);
    if (!genel) return bozuk("geçersiz pubkey");
    // The stored code must equal the derived one, so a code edited by hand, or paired with another
    // key, fails here.
    if (k.kod != KodTuret(d.sir, *genel)) return bozuk("kod anahtarla uyuşmuyor");
    if (!protokol::TakmaAdGecerli(k.takmaAd)) return bozuk("takma ad normalize değil");
    if (!kodlar.insert(k.kod).second) return bozuk("kod iki kez kayıtlı");
    // Empty aliases are never put into adlar, so any number of devices may have no alias.
    if (!k.takmaAd.empty() && !adlar.insert(k.takmaAd).second) return bozuk("takma ad iki kez kayıtlı");
    // Duplicate keys are found through the map itself, which is keyed by pubkey.
    if (d.cihazlar.count(k.pubkey) != 0) return bozuk("pubkey iki kez kayıtlı");
    d.cihazlar.emplace(k.pubkey, std::move(k));
  }
  return d;
}

}  // namespace yorvel::relay
