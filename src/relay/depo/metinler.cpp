/*
 * Converts values to and from the text and byte forms both databases store. String lists and
 * detail maps go through rapidjson, command lists through the protocol's JSON writer. It also
 * handles page cursors, screenshot digests and audit rows. Most readers are lenient: bad text
 * gives none, an empty list or a "?" placeholder. The cursor and screenshot decoders return errors
 * instead. denetimKaydi copies row columns into a DenetimKaydi even when they do not fit, so chain
 * verification still meets the damaged row.
 */
#include "relay/depo/metinler.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "protokol/base64.h"
#include "protokol/json_yaz.h"
#include "protokol/kripto.h"
#include "relay/cekirdek/json.h"
#include "temel/metin.h"

namespace yorvel::relay {

std::string yeteneklerMetni(const std::vector<std::string>& y) {
  rapidjson::StringBuffer tampon;
  rapidjson::Writer<rapidjson::StringBuffer> w(tampon);
  w.StartArray();
  for (const std::string& s : y) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
  w.EndArray();
  return std::string(tampon.GetString(), tampon.GetSize());
}

std::optional<std::vector<std::string>> yeteneklerCoz(const std::string& metin) {
  rapidjson::Document d;
  // JsonOku returns a Hata that tests true on failure.
  if (JsonOku(metin, d) || !d.IsArray()) return std::nullopt;
  std::vector<std::string> y;
  for (const auto& v : d.GetArray()) {
    // Non-string members are skipped, so ["a",1,"b"] reads as {"a","b"}.
    if (v.IsString()) y.emplace_back(v.GetString(), v.GetStringLength());
  }
  return y;
}

std::string ayrintiMetni(const std::map<std::string, std::string>& a) {
  rapidjson::StringBuffer tampon;
  rapidjson::Writer<rapidjson::StringBuffer> w(tampon);
  w.StartObject();
  // std::map iterates in key order, so equal maps always produce identical text.
  for (const auto& [ad, deger] : a) {
    w.Key(ad.c_str(), static_cast<rapidjson::SizeType>(ad.size()));
    w.String(deger.c_str(), static_cast<rapidjson::SizeType>(deger.size()));
  }
  w.EndObject();
  return std::string(tampon.GetString(), tampon.GetSize());
}

bool ayrintiCoz(const std::string& metin, std::map<std::string, std::string>& a) {
  rapidjson::Document d;
  if (JsonOku(metin, d) || !d.IsObject()) return false;
  // Read through a const view: clang finds the mutable iterator's != ambiguous.
  for (const auto& m : std::as_const(d).GetObject()) {
    // A repeated name keeps its last value because each one is assigned. A value that is not a
    // string becomes "?".
    a[std::string(m.name.GetString(), m.name.GetStringLength())] =
        m.value.IsString() ? std::string(m.value.GetString(), m.value.GetStringLength()) : std::string("?");
  }
  return true;
}

std::string komutlarMetni(const std::vector<std::string>& komutlar) {
  std::string j = "[";
  for (std::size_t i = 0; i < komutlar.size(); ++i) {
    if (i > 0) j += ',';
    // MetinYaz appends each name quoted and escaped; commas go only between elements.
    protokol::json::MetinYaz(j, komutlar[i]);
  }
  return j + "]";
}

std::vector<std::string> komutListesi(const std::string& json) {
  std::vector<std::string> liste;
  rapidjson::Document d;
  // Text that is not a JSON array reads as an empty list, the same as "[]".
  if (JsonOku(json, d) || !d.IsArray()) return liste;
  for (const auto& k : d.GetArray()) {
    if (k.IsString()) liste.emplace_back(k.GetString(), k.GetStringLength());
  }
  return liste;
}

std::string komutAnahtari(std::string_view oturum, std::string_view komut) {
  // For example, session "s9" and command "k1" give "s9/k1".
  return std::string(oturum) + "/" + std::string(komut);
}

Beklenen<std::int64_t> imlecCoz(const std::string& imlec) {
  std::int64_t once = 0;
  // An empty cursor means starting from the newest row.
  if (imlec.empty()) return once;
  auto [p, ec] = std::from_chars(imlec.data(), imlec.data() + imlec.size(), once);
  // The whole text must be a positive decimal number. "12" gives 12, while "12a", "0", "-3", "+5"
  // and out-of-range values are all refused.
  if (ec != std::errc() || p != imlec.data() + imlec.size() || once <= 0) {
    return Hata::Yeni("relay: geçmiş: geçersiz imleç: " + imlec);
  }
  return once;
}

bool ekranOzetiMi(const std::string& m) {
  // Only lower-case hex passes, so an upper-case digest is refused.
  if (m.size() != 64) return false;
  for (char c : m) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Beklenen<CozulmusEkran> ekranCoz(const std::string& veriB64) {
  auto png = protokol::Base64Coz(veriB64);
  if (!png) return Hata::Sar("relay: geçmiş: ekran görüntüsü çözülemedi: ", png.hata());
  CozulmusEkran e;
  // The decoded bytes are kept exactly as they are, without checking that they form a PNG.
  e.png.assign(reinterpret_cast<const char*>(png->data()), png->size());
  std::array<std::uint8_t, 32> ozet{};
  // The digest covers the decoded bytes, not the base64 text.
  if (!protokol::kripto::Sha256(e.png, ozet)) return Hata::Yeni("relay: geçmiş: SHA-256 hesaplanamadı");
  e.ozet = Onaltilik(ozet);
  return e;
}

denetim::DenetimKaydi denetimKaydi(const DenetimSatiri& s) {
  denetim::DenetimKaydi k;
  k.sira = static_cast<std::uint64_t>(s.sira);
  // The column holds microseconds since the epoch.
  k.zaman = denetim::DenetimAni(std::chrono::microseconds(s.zaman));
  k.operatorAdi = s.operatorAdi;
  k.adres = s.adres;
  k.eylem = s.eylem;
  k.konu = s.konu;
  k.cihaz = s.cihaz;
  // Details that cannot be decoded are kept whole under the key "?", so the raw text stays part of
  // the record's content.
  if (!ayrintiCoz(s.ayrintilar, k.ayrintilar)) k.ayrintilar["?"] = s.ayrintilar;
  // At most 32 bytes are copied. A shorter column leaves the remaining bytes zero.
  std::copy_n(s.onceki.begin(), std::min(s.onceki.size(), k.onceki.size()), k.onceki.begin());
  std::copy_n(s.ozet.begin(), std::min(s.ozet.size(), k.ozet.size()), k.ozet.begin());
  // Without this flip, a 33-byte column's first 32 bytes could equal the true digest and hide the
  // size fault.
  if (s.ozet.size() != k.ozet.size()) k.ozet[0] ^= 0xff;  // never matches its content's digest
  return k;
}

}  // namespace yorvel::relay
