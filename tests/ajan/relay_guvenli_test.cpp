/*
 * Runs relayDenetle over a table of relay addresses and checks the exact message Metin() returns
 * for each, where an empty message means the address is accepted. A second test checks that an
 * address that cannot be parsed gives an error with a fixed prefix that wraps the parse error.
 */
#include "ajan/relay_guvenli.h"

#include <gtest/gtest.h>

#include <cctype>

#include "ajan/bayraklar.h"
#include "ajan/surum.h"

namespace yorvel::ajan {
namespace {

// Uppercases the characters at even indexes, so "relay" becomes "ReLaY". The test uses this to
// show that the host is matched without regard to case.
std::string karisikHarf(std::string_view s) {
  std::string r(s);
  for (size_t i = 0; i < r.size(); i += 2) r[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[i])));
  return r;
}

TEST(RelayGuvenli, Adresler) {
  const std::string host(VarsayilanRelayHost());
  const std::string sahte = "relay yalnız " + host + " olabilir; ";
  const std::string sifresiz = "relay yalnız şifreli (wss://) olabilir; ";
  const struct {
    std::string adres;
    const char* gelistirme;
    std::string hata;  // "" when accepted
  } durumlar[] = {
      {VarsayilanRelayAdresi(), nullptr, ""},
      {"WSS://" + karisikHarf(host) + ":8443/baska/yol?x=1", nullptr, ""},
      {"wss://kullanici@" + host + "/", nullptr, ""},
      {"ws://" + host + "/vori/ws", nullptr,
       sifresiz + "\"ws\" reddedildi — sahte/şifresiz sunucu koruması"},
      {host + "/vori/ws", nullptr, sifresiz + "\"\" reddedildi — sahte/şifresiz sunucu koruması"},
      {"https://" + host, nullptr, sifresiz + "\"https\" reddedildi — sahte/şifresiz sunucu koruması"},
      {"wss://kotu.example/vori/ws", nullptr, sahte + "\"kotu.example\" reddedildi — sahte sunucu koruması"},
      {"wss://" + host + ".kotu.example/", nullptr,
       sahte + "\"" + host + ".kotu.example\" reddedildi — sahte sunucu koruması"},
      {"wss://[::1]:443/", nullptr, sahte + "\"::1\" reddedildi — sahte sunucu koruması"},
      {"ws://kotu.example", "1", ""},
      {"%%%bozuk", "1", ""},
      {"ws://kotu.example", "true", sifresiz + "\"ws\" reddedildi — sahte/şifresiz sunucu koruması"},
      {"ws://kotu.example", "11", sifresiz + "\"ws\" reddedildi — sahte/şifresiz sunucu koruması"},
      {"ws://kotu.example", "", sifresiz + "\"ws\" reddedildi — sahte/şifresiz sunucu koruması"},
  };
  // The rows show that the scheme and host are compared without regard to case, and that port,
  // path, query and user part are ignored. The bracketed IPv6 host is reported without its
  // brackets. Only "1" as gelistirme lets any address through, even an unparsable one, while
  // "true", "11" and "" do not.
  for (const auto& c : durumlar) {
    SCOPED_TRACE(c.adres);
    const Hata h = relayDenetle(c.adres, c.gelistirme);
    EXPECT_EQ(h.Metin(), c.hata);
  }
}

TEST(RelayGuvenli, CozulemeyenAdresSarilir) {
  const Hata h = relayDenetle("wss://[::1", nullptr);
  ASSERT_TRUE(h);
  // rfind with position 0 can only match at the start, so this is a prefix check. Ic() is expected
  // to hold the underlying parse error.
  EXPECT_EQ(h.Metin().rfind("relay adresi çözümlenemedi: ", 0), 0u) << h.Metin();
  EXPECT_TRUE(h.Ic());
}

}  // namespace
}  // namespace yorvel::ajan
