// The console as the API serves it: its files with their types and security headers, the catalogue
// whose rules the page applies (they must agree with the relay's own), and device presence.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <regex>
#include <vector>

#include "protokol/katalog.h"
#include "relay/api/api_isleyici.h"
#include "relay/api/api_istegi.h"
#include "relay/cekirdek/sahte_ajan.h"

namespace yorvel::relay::test {
namespace {

// Sixty-four 'a' characters, given to the handler as its token and sent by al() as the bearer
// credential by default.
const std::string kJeton(64, 'a');

class KonsolTest : public ::testing::Test {
 protected:
  // Sends a GET with an empty body and hands back the handler's answer. By default it carries the
  // fixture's token; passing "" as yetki makes the request with no caller at all.
  ApiCevap al(const std::string& hedef, const std::string& yetki = "Bearer " + kJeton) {
    return api_.Isle(ApiIstegi("GET", hedef, "", yetki));
  }
  // Returns the value of the first header whose name matches exactly, or an empty string when
  // there is none, so a missing header fails every equality check below.
  static std::string baslik(const ApiCevap& c, const std::string& ad) {
    for (const auto& [a, d] : c.basliklar) {
      if (a == ad) return d;
    }
    return {};
  }

  // The relay uses default settings, in-memory storage and a logger that discards every line.
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {})};
  ApiIsleyici api_{relay_, kJeton};
  SahteAjan ajan_;
  // This is initialised after ajan_ and relay_ because members are built in declaration order. The
  // code is the target of the request in the device-state test.
  std::string kod_ = ajan_.Kod(relay_);
};

// Served files and unknown paths alike must carry the same security headers. Unknown paths,
// including traversal, trailing-slash and double-slash forms, fall through to a JSON 404.
TEST_F(KonsolTest, DosyalarTurleriVeGuvenlikBasliklariyla) {
  const struct {
    const char* yol;
    int durum;
    const char* tur;
  } durumlar[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/?x=1", 200, "text/html; charset=utf-8"},
      {"/konsol.js", 200, "text/javascript; charset=utf-8"},
      {"/konsol.css", 200, "text/css; charset=utf-8"},
      {"/yok.js", 404, "application/json; charset=utf-8"},
      {"/../konsol.js", 404, "application/json; charset=utf-8"},
      {"/konsol.js/", 404, "application/json; charset=utf-8"},
      {"//konsol.js", 404, "application/json; charset=utf-8"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.yol);
    // No caller is needed for the console's own files.
    ApiCevap c = al(d.yol, "");
    EXPECT_EQ(c.durum, d.durum);
    EXPECT_EQ(c.tur, d.tur);
    const std::string csp = baslik(c, "Content-Security-Policy");
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
    // Searching for the bare word rejects any CSP keyword containing "unsafe", whatever its
    // suffix.
    EXPECT_EQ(csp.find("unsafe"), std::string::npos) << csp;
    EXPECT_EQ(baslik(c, "X-Frame-Options"), "DENY");
    EXPECT_EQ(baslik(c, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(baslik(c, "Referrer-Policy"), "no-referrer");
  }
  // The API's routes still need a caller.
  EXPECT_EQ(al("/v1/cihazlar", "").durum, 401);
}

// Crawls from "/" by following every src, href and module import, and requires each one to be
// served with 200.
TEST_F(KonsolTest, SayfaninAdDedigiHerDosyaGomulu) {
  // Every file the page and its modules load is embedded, and nothing is loaded from elsewhere.
  const std::regex baglanti(R"~((?:src|href)="([^"#]*)"|from "([^"]*)")~");
  // bakilacak is used as a stack, so the crawl is depth-first. bakilan records visited paths so
  // that modules importing each other still terminate.
  std::vector<std::string> bakilacak = {"/"}, bakilan;
  while (!bakilacak.empty()) {
    const std::string yol = bakilacak.back();
    bakilacak.pop_back();
    if (std::find(bakilan.begin(), bakilan.end(), yol) != bakilan.end()) continue;
    bakilan.push_back(yol);
    ApiCevap c = al(yol, "");
    ASSERT_EQ(c.durum, 200) << yol;
    // Group 1 holds a src or href value up to any '#'. Group 2 holds an ES module specifier after
    // `from`.
    for (std::sregex_iterator i(c.govde.begin(), c.govde.end(), baglanti), son; i != son; ++i) {
      std::string hedef = (*i)[1].matched ? (*i)[1].str() : (*i)[2].str();
      // Fragment-only links capture as empty and are skipped. API routes are fetched at run time,
      // not embedded, so they are skipped too.
      if (hedef.empty() || hedef.rfind("/v1/", 0) == 0) continue;
      // A "//" anywhere means a scheme or a protocol-relative URL, which would load from
      // elsewhere.
      EXPECT_EQ(hedef.find("//"), std::string::npos) << yol << " → " << hedef;
      // Dropping only the dot turns "./konsol.js" into "/konsol.js", the path the handler serves.
      if (hedef.rfind("./", 0) == 0) hedef = hedef.substr(1);
      bakilacak.push_back(hedef);
    }
  }
  // More than two means the page plus at least two further files were reached.
  EXPECT_GT(bakilan.size(), 2u);
}

TEST_F(KonsolTest, KatalogunKurallariRelayinkilerleAyni) {
  ApiCevap c = al("/v1/katalog");
  ASSERT_EQ(c.durum, 200);
  rapidjson::Document d;
  d.Parse(c.govde.c_str());
  ASSERT_TRUE(d.IsObject() && d["komutlar"].IsArray()) << c.govde;
  ASSERT_EQ(d["komutlar"].Size(), protokol::KomutKatalogu().size());
  ASSERT_TRUE(d["kurulum_katalogu"].IsArray() && d["kurulum_katalogu"].Size() > 0);
  // Every installable package the page offers must also be known to the relay.
  for (const auto& p : d["kurulum_katalogu"].GetArray()) EXPECT_TRUE(protokol::PaketBul(p["anahtar"].GetString()));

  // A value for each required parameter the relay accepts, so that one parameter can be varied at a time.
  const std::map<std::string, protokol::Harita> gecerli = {
      {"ag_tani", {{"hedef", std::string("ornek.com")}, {"port", std::int64_t{443}}}},
      {"program_kur", {{"paket", std::string("winscp")}}},
      {"ag_surucu_esle", {{"harf", std::string("Z")}, {"yol", std::string("\\\\sunucu\\paylasim")}}},
      {"web_erisim_tani", {{"hedef", std::string("ornek.com")}}},
  };
  // Strings that probe pattern edges, including an empty string and a 254-character one.
  const std::vector<std::string> metinler = {"ornek.com", "10.0.0.1", "a..b", "Buyuk.com", "", "D", "C", "\\\\s\\p", "\\\\s..x\\p",
                            "\\\\s\\p\\q", "/", "/yol/a_b~c.d", "yol", "/a b", "birincil", "tum", "hepsi",
                            std::string(254, 'a')};
  const std::int64_t sayilar[] = {0, 1, 65535, 65536};
  int denenen = 0;
  for (const auto& k : d["komutlar"].GetArray()) {
    const std::string komut = k["ad"].GetString();
    for (const auto& p : k["parametreler"].GetArray()) {
      const std::string ad = p["ad"].GetString(), tur = p["tur"].GetString();
      // Starts from the command's valid values, replaces the single parameter under test, and
      // treats an empty Hata from the relay's validator as acceptance. The page's prediction must
      // match that result.
      auto dene = [&](const protokol::Deger& deger, bool sayfaKabul) {
        // Commands with no entry in gecerli start from an empty map.
        protokol::Harita h = gecerli.count(komut) ? gecerli.at(komut) : protokol::Harita{};
        h[ad] = deger;
        const bool relayKabul = !protokol::KomutParametreDogrula(komut, h);
        EXPECT_EQ(sayfaKabul, relayKabul) << komut << "." << ad;
        ++denenen;
      };
      if (tur == "metin") {
        const std::regex desen(p["desen"].GetString());
        for (const std::string& m : metinler) {
          // The page accepts a string only on a full regex match that also lacks the icermez
          // substring when one is given. For example, with an icermez of "..", "a..b" is refused
          // even if the pattern matches it.
          const bool uyar = std::regex_match(m, desen) &&
                            (!p.HasMember("icermez") || m.find(p["icermez"].GetString()) == std::string::npos);
          SCOPED_TRACE(m);
          dene(protokol::Deger(m), uyar);
        }
      } else if (tur == "tamsayi") {
        // Bounds are inclusive, so a range of 1 to 65535 accepts 1 and 65535 and refuses 0 and
        // 65536.
        for (std::int64_t n : sayilar) dene(protokol::Deger(n), n >= p["en_az"].GetInt64() && n <= p["en_cok"].GetInt64());
      } else if (tur == "secim") {
        for (const auto& s : p["secenekler"].GetArray()) dene(protokol::Deger(std::string(s.GetString())), true);
        dene(protokol::Deger(std::string("listede-yok")), false);
      } else {
        EXPECT_EQ(tur, "mantik");
        dene(protokol::Deger(true), true);
        dene(protokol::Deger(std::string("evet")), false);
      }
    }
  }
  // Guards against an empty catalogue passing without checking anything.
  EXPECT_GT(denenen, 0);
}

TEST_F(KonsolTest, CihazDurumuIstekVeKararlaDegisir) {
  // Reads the first listed device, which is the single agent the fixture registered.
  auto durum = [&] {
    rapidjson::Document d;
    d.Parse(al("/v1/cihazlar").govde.c_str());
    return std::string(d["cihazlar"][0]["durum"].GetString());
  };
  EXPECT_EQ(durum(), "bagli");
  ApiCevap c = api_.Isle(ApiIstegi("POST", "/v1/istek",
                                   R"({"hedef":")" + kod_ + R"(","metin":"x","komutlar":["sistem_bilgisi"]})",
                                   "Bearer " + kJeton));
  ASSERT_EQ(c.durum, 200) << c.govde;
  EXPECT_EQ(durum(), "onay_bekliyor");
  rapidjson::Document d;
  d.Parse(c.govde.c_str());
  protokol::Karar k;
  k.OturumID = d["oturum"].GetString();
  k.Onay = true;
  // Delivering the approving decision as if it came from the agent moves the device into a
  // session.
  relay_.Geldi(ajan_.id, Paket(k));
  EXPECT_EQ(durum(), "oturumda");
}

}  // namespace
}  // namespace yorvel::relay::test
