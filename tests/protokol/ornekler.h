// Valid records of every type, for the message tests.
#pragma once

#include <memory>
#include <string>

#include "protokol/mesaj.h"

namespace yorvel::protokol::ornek {

// Serves both as the record's public key and as the challenge's nonce, so the two message types
// share one fixed value.
inline const std::string kAnahtar = std::string(43, 'A') + "=";   // 32 zero bytes
inline const std::string kImza = std::string(86, 'A') + "==";     // 64 zero bytes

inline Kayit GecerliKayit() {
  Kayit k;
  k.Proto = 1;
  k.Pubkey = kAnahtar;
  k.Platform = "windows";
  k.Ad = "MASA-01";
  k.Surum = "1.4.2";
  // Of these two capability names, sistem_bilgisi is also named in the request sample's commands.
  k.Yetenekler = std::vector<std::string>{"sistem_bilgisi", "ekran_goruntusu"};
  k.UI = true;
  return k;
}
inline Meydan GecerliMeydan() {
  Meydan m;
  m.Nonce = kAnahtar;
  m.Zaman = "2026-12-16T12:00:00Z";
  return m;
}
inline Istek GecerliIstek() {
  Istek i;
  i.OturumID = "s1";
  // The text carries a line break and non-ASCII letters, so any test that uses this sample
  // exercises both.
  i.Metin = "Yazıcı sorunu\nbakılacak";
  i.Komutlar = std::vector<std::string>{"yazici_listesi", "sistem_bilgisi"};
  i.ZamanAsimiSn = 60;
  return i;
}
inline Sonuc GecerliSonuc() {
  Sonuc s;
  s.OturumID = "s1";
  s.KomutID = "k1";
  s.Ok = true;
  return s;
}
inline Karar GecerliKarar() {
  Karar k;
  k.OturumID = "s1";
  k.Onay = true;
  return k;
}

}  // namespace yorvel::protokol::ornek
