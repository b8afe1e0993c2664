/*
 * Checks two functions. UrlCoz splits a URL text into scheme, opaque part, userinfo, host, port,
 * path, query and fragment, and RelayHost reduces a relay address to its host. Each test walks a
 * table of inputs: well-formed ones must parse and match every component, and bad ones must fail
 * with an exact error text. The RelayHost cases show the host lowercased with its brackets
 * dropped, and an address without a scheme still yielding its host. They also show parser failures
 * wrapped behind a prefix.
 */
#include "protokol/url.h"

#include <gtest/gtest.h>

#include <string>

#include "protokol/imza.h"

namespace yorvel::protokol {
namespace {

// The rows show the parser's choices. The scheme is lowercased but the host keeps its case.
// Brackets around an IPv6 literal are removed, and %25 in its zone becomes %. Escapes in host,
// path and fragment are decoded while userinfo stays escaped, and a trailing colon leaves the port
// empty.
TEST(UrlCoz, Parcalar) {
  const struct {
    std::string girdi;
    std::string sema, opak, kullanici, host, port, yol, sorgu, parca;
    bool yetki;
  } durumlar[] = {
      {"wss://Relay.Example:443/x", "wss", "", "", "Relay.Example", "443", "/x", "", "", true},
      {"WSS://relay.example/vori/ws?a=1&b#frag%20x", "wss", "", "", "relay.example", "", "/vori/ws", "a=1&b",
       "frag x", true},
      {"https://u%3Ab:p@h.example:8443", "https", "", "u%3Ab:p", "h.example", "8443", "", "", "", true},
      {"wss://[::1]:443/ws", "wss", "", "", "::1", "443", "/ws", "", "", true},
      {"wss://[2001:DB8::7]/", "wss", "", "", "2001:DB8::7", "", "/", "", "", true},
      {"wss://[fe80::1%25eth0]:80", "wss", "", "", "fe80::1%eth0", "80", "", "", "", true},
      {"wss://[::ffff:192.0.2.1]", "wss", "", "", "::ffff:192.0.2.1", "", "", "", "", true},
      {"wss://r%C3%B6lay.example:", "wss", "", "", "r\xC3\xB6lay.example", "", "", "", "", true},
      {"host:8080", "host", "8080", "", "", "", "", "", "", false},
      {"relay.example:443", "relay.example", "443", "", "", "", "", "", "", false},
      {"mailto:a@b", "mailto", "a@b", "", "", "", "", "", "", false},
      {"relay.example", "", "", "", "", "", "relay.example", "", "", false},
      {"/vori/ws", "", "", "", "", "", "/vori/ws", "", "", false},
      {"//h.example/p%20q", "", "", "", "h.example", "", "/p q", "", "", true},
      {"///p", "", "", "", "", "", "///p", "", "", false},
      {"wss:///p", "wss", "", "", "", "", "/p", "", "", true},
      {"", "", "", "", "", "", "", "", "", false},
      {"a/b:c", "", "", "", "", "", "a/b:c", "", "", false},
  };
  // Without a //, the text before a colon can become the scheme: relay.example:443 gives scheme
  // relay.example and opaque 443, while a/b:c stays a path because its colon follows a slash.
  for (const auto& d : durumlar) {
    auto u = UrlCoz(d.girdi);
    // ASSERT ends the whole test at the first input that fails to parse, printing the parser's
    // error.
    ASSERT_TRUE(u) << d.girdi << ": " << u.hata().Metin();
    EXPECT_EQ(u->sema, d.sema) << d.girdi;
    EXPECT_EQ(u->opak, d.opak) << d.girdi;
    EXPECT_EQ(u->kullanici, d.kullanici) << d.girdi;
    EXPECT_EQ(u->host, d.host) << d.girdi;
    EXPECT_EQ(u->port, d.port) << d.girdi;
    EXPECT_EQ(u->yol, d.yol) << d.girdi;
    EXPECT_EQ(u->sorgu, d.sorgu) << d.girdi;
    EXPECT_EQ(u->parca, d.parca) << d.girdi;
    EXPECT_EQ(u->yetkiVar, d.yetki) << d.girdi;
  }
}

TEST(UrlCoz, Hatalar) {
  const struct {
    std::string girdi, hata;
  } durumlar[] = {
      {"1.2.3.4:80", R"(parse "1.2.3.4:80": first path segment in URL cannot contain colon)"},
      {"a_b:c", R"(parse "a_b:c": first path segment in URL cannot contain colon)"},
      {":80", R"(parse ":80": missing protocol scheme)"},
      {"wss://h\x01x/", R"(parse "wss://h\x01x/": net/url: invalid control character in URL)"},
      {"wss://relay example/", R"(parse "wss://relay example/": invalid character " " in host name)"},
      {"wss://a{b}/", R"(parse "wss://a{b}/": invalid character "{" in host name)"},
      {"wss://h:44x3/", R"(parse "wss://h:44x3/": invalid port ":44x3" after host)"},
      {"wss://h:1:2/", R"(parse "wss://h:1:2/": invalid character ":" in host name)"},
      {"wss://[::1]x/", R"(parse "wss://[::1]x/": invalid port "x" after host)"},
      {"wss://[::1/", R"(parse "wss://[::1/": missing ']' in host)"},
      {"wss://[1:2:3]/", R"(parse "wss://[1:2:3]/": invalid IP-literal "[1:2:3]")"},
      {"wss://[relay.example]/", R"(parse "wss://[relay.example]/": invalid IP-literal "[relay.example]")"},
      {"wss://%41b/", R"(parse "wss://%41b/": invalid URL escape "%41")"},
      {"wss://h/%zz", R"(parse "wss://h/%zz": invalid URL escape "%zz")"},
      {"wss://h/a%4", R"(parse "wss://h/a%4": invalid URL escape "%4")"},
      {"wss://u\"v@h/", R"(parse "wss://u\"v@h/": net/url: invalid userinfo)"},
      {"wss://h/#%g1", R"(parse "wss://h/#%g1": invalid URL escape "%g1")"},
  };
  for (const auto& d : durumlar) {
    auto u = UrlCoz(d.girdi);
    ASSERT_FALSE(u) << d.girdi;
    EXPECT_EQ(u.hata().Metin(), d.hata);
  }
}

// RelayHost lowercases the host it returns (2001:DB8::1 becomes 2001:db8::1) and drops the port,
// path and userinfo.
TEST(RelayHost, AdrestenHost) {
  const struct {
    std::string adres, host;
  } durumlar[] = {
      {"wss://Relay.Example:443/vori/ws", "relay.example"},
      {"WSS://RELAY.example", "relay.example"},
      {"relay.example", "relay.example"},          // read again as wss://relay.example
      {"Relay.Example:8443", "relay.example"},      // scheme with an opaque part at first
      {"wss://[2001:DB8::1]:443/x", "2001:db8::1"},
      {"wss://u:p@relay.example/", "relay.example"},
  };
  for (const auto& d : durumlar) {
    auto h = RelayHost(d.adres);
    ASSERT_TRUE(h) << d.adres << ": " << h.hata().Metin();
    EXPECT_EQ(*h, d.host) << d.adres;
  }
}

// An address that yields no host gets one fixed message. Only a failure of the first parse is
// reported with the parser's text after the prefix.
TEST(RelayHost, Hatalar) {
  const struct {
    std::string adres, hata;
  } durumlar[] = {
      {"", "protokol: relay adresi host içermiyor"},
      {"/vori/ws", "protokol: relay adresi host içermiyor"},
      {"relay example", "protokol: relay adresi host içermiyor"},  // second reading fails silently
      {"1.2.3.4:443",
       R"(protokol: relay adresi çözülemedi: parse "1.2.3.4:443": first path segment in URL cannot contain colon)"},
      {"wss://relay.example:x/", R"(protokol: relay adresi çözülemedi: parse "wss://relay.example:x/": invalid port ":x" after host)"},
  };
  for (const auto& d : durumlar) {
    auto h = RelayHost(d.adres);
    ASSERT_FALSE(h) << d.adres;
    EXPECT_EQ(h.hata().Metin(), d.hata);
  }
  // The parser's error stays reachable inside the wrapping.
  auto h = RelayHost("1.2.3.4:443");
  // Ic() gives back the wrapped error, so a caller can inspect the parser's text without stripping
  // the prefix.
  EXPECT_EQ(h.hata().Ic().Metin(), UrlCoz("1.2.3.4:443").hata().Metin());
}

}  // namespace
}  // namespace yorvel::protokol
