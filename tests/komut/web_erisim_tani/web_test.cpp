// The decisions of "web_erisim_tani" on a fake network: the reason words in their order, the ten
// findings, the request as written, the HTTP-date forms and the browser tables.
#include <gtest/gtest.h>

#include <set>

#include "komut/web_erisim_tani/web.h"
#include "platform/soket.h"
#include "sahte.h"
#include "web_erisim_tani/sahte_web.h"

namespace yorvel::komut {
namespace {

using namespace std::chrono;
using test::SahteWeb;

// Thursday, 17 December 2026, 00:00:00 UTC.
const DuvarSaati::time_point kSimdi = sys_days(year(2026) / December / 17);
constexpr std::int64_t kGun = 86'400;

// The Date header is written only when tarih is given; without it the expected skew is 0. The body
// is exactly the five bytes announced.
std::string yanit(int durum, std::string tarih = "") {
  std::string y = "HTTP/1.1 " + std::to_string(durum) + " X\r\nServer: t\r\n";
  if (!tarih.empty()) y += "Date: " + tarih + "\r\n";
  return y + "Content-Length: 5\r\n\r\nmerhb";
}

// The IMF-fixdate form of a time.
std::string imf(DuvarSaati::time_point t) {
  // Splits the time into its day and time of day; c_encoding counts from Sunday, matching the name
  // table. For kSimdi this yields "Thu, 17 Dec 2026 00:00:00 GMT".
  const auto gun = floor<days>(t);
  const year_month_day ymd(gun);
  const hh_mm_ss saat(floor<seconds>(t - gun));
  static const char* const gunler[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const aylar[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char metin[40];
  std::snprintf(metin, sizeof metin, "%s, %02u %s %04d %02ld:%02ld:%02lld GMT",
                gunler[weekday(gun).c_encoding()], static_cast<unsigned>(ymd.day()),
                aylar[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                static_cast<long>(saat.hours().count()), static_cast<long>(saat.minutes().count()),
                static_cast<long long>(saat.seconds().count()));
  return metin;
}

// A certificate status as seen at kSimdi: present, ending kalan after it, with the given validity
// and name-match flags.
SertifikaDurumu sertifika(bool gecerli, DuvarSaati::duration kalan, bool adEslesir = true) {
  return {true, kSimdi + kalan, gecerli, adEslesir};
}

// Carries the fake's record beside the result, so a test can check what the command reported and
// what it sent.
struct Calisma {
  protokol::Sonuc sonuc;
  std::shared_ptr<test::SahteWebKaydi> kayit;
};

// Pins the fake's clock to kSimdi and registers it as the WebServisi; icAg goes to the executor
// and decides whether private addresses may be dialled.
Calisma calistir(std::shared_ptr<SahteWeb> web, protokol::Harita parametreler = {{"hedef", "site.example"}},
                 bool icAg = false) {
  web->simdi = kSimdi;
  Servisler s;
  s.Koy<WebServisi>(web);
  auto y = YeniYurutucu(icAg, std::move(s));
  auto sonuclar = y->Yurut(Baglam::Arka(), test::KomutYap("web_erisim_tani", std::move(parametreler)));
  EXPECT_EQ(sonuclar.size(), 1u);
  return {sonuclar.at(0), web->kayit};
}

std::int64_t sayi(const protokol::Sonuc& s, const std::string& k) { return *s.Alanlar.at(k).Tam(); }
bool mantik(const protokol::Sonuc& s, const std::string& k) { return *s.Alanlar.at(k).Mantik(); }
std::string metin(const protokol::Sonuc& s, const std::string& k) { return *s.Alanlar.at(k).Metin(); }

TEST(WebErisimTani, NedenSirasi) {
  // A value-initialised status stands for no certificate; the HTTP status alone then decides the
  // reason.
  const SertifikaDurumu yok{};
  const auto gecerli = sertifika(true, days(90));
  const auto dolmus = sertifika(false, -days(3));
  const auto baskaAd = sertifika(false, days(90), false);
  const auto kendindenImzali = sertifika(false, days(90));
  // The cases fix the precedence. A 5xx decides first, 503 as sunucu_bakim. An invalid certificate
  // comes next: saat_yanlis when the skew in either direction exceeds one day (86401 s does, 86400
  // s does not), else its own kind. A valid certificate ignores the clock. Then 401 and 403 give
  // yetki_gerekli, any other status erisilebilir, and no status bilinmiyor.
  const struct {
    const char* ad;
    SertifikaDurumu sertifika;
    std::string yanit;
    const char* neden;
    std::int64_t sapma;
  } durumlar[] = {
      {"503 with a bad certificate", dolmus, yanit(503), "sunucu_bakim", 0},
      {"500 with a bad certificate", baskaAd, yanit(500), "sunucu_hatasi", 0},
      {"502 with a good certificate", gecerli, yanit(502), "sunucu_hatasi", 0},
      {"200", gecerli, yanit(200), "erisilebilir", 0},
      {"301", gecerli, yanit(301), "erisilebilir", 0},
      {"404", gecerli, yanit(404), "erisilebilir", 0},
      {"400", gecerli, yanit(400), "erisilebilir", 0},
      {"401", gecerli, yanit(401), "yetki_gerekli", 0},
      {"403", gecerli, yanit(403), "yetki_gerekli", 0},
      {"no answer", gecerli, "", "bilinmiyor", 0},
      {"no certificate, 404", yok, yanit(404), "erisilebilir", 0},
      {"no certificate, no answer", yok, "", "bilinmiyor", 0},
      {"a clock two years fast", sertifika(false, -days(365)), yanit(200, imf(kSimdi - days(730))), "saat_yanlis",
       730 * kGun},
      {"a clock a day and a second slow", kendindenImzali, yanit(200, imf(kSimdi + seconds(kGun + 1))), "saat_yanlis",
       -(kGun + 1)},
      {"exactly one day of difference", dolmus, yanit(200, imf(kSimdi - seconds(kGun))), "sertifika_suresi_dolmus",
       kGun},
      {"a good certificate ignores the clock", gecerli, yanit(200, imf(kSimdi - days(730))), "erisilebilir",
       730 * kGun},
      {"an expired certificate decides over a 200", dolmus, yanit(200), "sertifika_suresi_dolmus", 0},
      {"a certificate for another name", baskaAd, yanit(404), "sertifika_yanlis", 0},
      {"a self-signed certificate", kendindenImzali, yanit(200), "sertifika_gecersiz", 0},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto web = std::make_shared<SahteWeb>();
    web->sertifika = d.sertifika;
    web->yanit = d.yanit;
    const auto s = calistir(web).sonuc;
    EXPECT_TRUE(s.Ok);
    EXPECT_EQ(metin(s, "neden"), d.neden);
    // The skew comes only from the Date header, so cases without one expect 0.
    EXPECT_EQ(sayi(s, "saat_sapma_sn"), d.sapma);
    EXPECT_TRUE(mantik(s, "dns_ok") && mantik(s, "tcp_ok") && mantik(s, "tls_ok"));
    // The reported flag mirrors the status' own validity flag whatever reason was chosen.
    EXPECT_EQ(mantik(s, "sertifika_gecerli"), d.sertifika.gecerli);
  }
}

// Both commands that dial share the session's one quota: neither steps around the other's, in
// either order, and the excess gets the quota's reason without dialling.
TEST(WebErisimTani, AgTaniIleOrtakKota) {
  for (const bool webOnce : {true, false}) {
    SCOPED_TRACE(webOnce ? "web first" : "ag_tani first");
    auto web = std::make_shared<SahteWeb>();
    // Set here because this test builds its executor itself instead of going through calistir.
    web->simdi = kSimdi;
    auto ag = std::make_shared<test::SahteAg>();
    Servisler s;
    s.Koy<WebServisi>(web);
    s.Koy<AgServisi>(ag);
    auto y = YeniYurutucu(false, std::move(s));
    const auto webKomutu = test::KomutYap("web_erisim_tani", {{"hedef", "site.example"}});
    const auto agKomutu = test::KomutYap("ag_tani", {{"hedef", "example.com"}, {"port", 443}});
    for (std::int64_t i = 0; i < kAgTaniKotasi; ++i)
      EXPECT_NE(y->Yurut(Baglam::Arka(), webOnce ? webKomutu : agKomutu).at(0).Hata, "ag_tani_kotasi_doldu");
    // The fake network's dial count before the refusals; it must not grow, so a refused ag_tani
    // never dials.
    const auto aranan = ag->aramalar.size();
    for (const auto& k : {webKomutu, agKomutu}) {
      const auto r = y->Yurut(Baglam::Arka(), k).at(0);
      EXPECT_FALSE(r.Ok);
      EXPECT_EQ(r.Hata, "ag_tani_kotasi_doldu");
    }
    EXPECT_EQ(ag->aramalar.size(), aranan);
  }
}

TEST(WebErisimTani, ErkenAdimlar) {
  const struct {
    const char* ad;
    Beklenen<std::vector<std::string>> cozum;
    Hata baglanti, elSikis;
    bool icAg;
    const char* neden;
    bool dns, tcp;
    const char* aranan;
  } durumlar[] = {
      {"look-up fails", Hata::Yeni("yok"), {}, {}, false, "dns_yok", false, false, ""},
      {"no address", std::vector<std::string>{}, {}, {}, false, "dns_yok", false, false, ""},
      {"private only", std::vector<std::string>{"10.0.0.5"}, {}, {}, false, "ic_ag", true, false, ""},
      {"loopback even with internal access", std::vector<std::string>{"127.0.0.1", "::1"}, {}, {}, true, "ic_ag",
       true, false, ""},
      {"private allowed", std::vector<std::string>{"10.0.0.5"}, Hata::Yeni("reddedildi"), {}, true, "baglanti_yok",
       true, false, "10.0.0.5"},
      {"first forbidden, second public", std::vector<std::string>{"169.254.1.1", "::ffff:93.184.216.34"},
       Hata::Yeni("zaman aşımı"), {}, false, "baglanti_yok", true, false, "93.184.216.34"},
      {"handshake fails", std::vector<std::string>{"2001:db8::1"}, {}, Hata::Yeni("tls"), false, "tls_yok", true,
       true, "2001:db8::1"},
  };
  // Each case stops before TLS: only dns_ok and tcp_ok can be true, the numeric findings stay 0
  // and yerel_ip still comes from the service.
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto web = std::make_shared<SahteWeb>();
    web->cozum = d.cozum;
    web->baglanti = d.baglanti;
    web->elSikis = d.elSikis;
    const auto [s, kayit] = calistir(web, {{"hedef", "site.example"}}, d.icAg);
    ASSERT_TRUE(s.Ok);
    EXPECT_EQ(s.Alanlar.size(), 10u);
    EXPECT_EQ(metin(s, "neden"), d.neden);
    EXPECT_EQ(mantik(s, "dns_ok"), d.dns);
    EXPECT_EQ(mantik(s, "tcp_ok"), d.tcp);
    EXPECT_FALSE(mantik(s, "tls_ok") || mantik(s, "sertifika_gecerli"));
    for (const char* k : {"sertifika_gun_kaldi", "http_durum", "saat_sapma_sn"}) EXPECT_EQ(sayi(s, k), 0) << k;
    EXPECT_EQ(metin(s, "yerel_ip"), "192.168.1.20");
    EXPECT_EQ(kayit->adres, d.aranan);
  }
}

TEST(WebErisimTani, IstekVeBulgular) {
  auto web = std::make_shared<SahteWeb>();
  // Ten days and 23 hours left count as 10: whole days only.
  web->sertifika = sertifika(true, hours(24 * 10 + 23));
  // A Date 42 s behind kSimdi gives a skew of +42.
  web->yanit = yanit(200, imf(kSimdi - seconds(42)));
  // The suffixed progId still names Firefox; the registry value "115.0 (x64 tr)" is cut to 115.0.
  web->tarayici = {TarayiciKimligi::Tur::ProgId, "FirefoxURL-308046B0AF4A39CB"};
  web->kayitDegerleri["HKCU|SOFTWARE\\Mozilla\\Mozilla Firefox|CurrentVersion"] = "115.0 (x64 tr)";
  const auto [s, kayit] = calistir(web, {{"hedef", "site.example"}, {"port", 8443}, {"yol", "/durum/ozet"}});
  EXPECT_EQ(kayit->port, 8443);
  EXPECT_EQ(kayit->sunucuAdi, "site.example");
  EXPECT_EQ(kayit->yazilan,
            "GET /durum/ozet HTTP/1.1\r\nHost: site.example\r\nUser-Agent: VelnorYorvel-Tani/1\r\n"
            "Connection: close\r\n\r\n");
  const std::set<std::string> anahtarlar = {"dns_ok", "tcp_ok", "tls_ok", "sertifika_gecerli",
                                            "sertifika_gun_kaldi", "http_durum", "saat_sapma_sn",
                                            "yerel_ip", "tarayici", "neden"};
  std::set<std::string> gelen;
  for (const auto& [k, v] : s.Alanlar) gelen.insert(k);
  EXPECT_EQ(gelen, anahtarlar);
  EXPECT_EQ(sayi(s, "sertifika_gun_kaldi"), 10);
  EXPECT_EQ(sayi(s, "http_durum"), 200);
  EXPECT_EQ(sayi(s, "saat_sapma_sn"), 42);
  EXPECT_EQ(metin(s, "tarayici"), "Mozilla Firefox 115.0");
  // The summary joins the reason, the local IP and the browser with " · ".
  EXPECT_EQ(s.Ozet, "web erişim tanısı: erisilebilir · ip 192.168.1.20 · tarayıcı Mozilla Firefox 115.0");

  // Defaults: port 443 and "/"; no route and no browser
  // leave their parts out of the summary; a certificate expired half a day ago has 0 days left.
  auto web2 = std::make_shared<SahteWeb>();
  web2->yerelIp = "";
  web2->sertifika = sertifika(false, -hours(12));
  web2->yanit = yanit(200);
  const auto [s2, kayit2] = calistir(web2);
  EXPECT_EQ(kayit2->port, 443);
  // The first 36 bytes are the request line and the Host header, enough to see the default path.
  EXPECT_EQ(kayit2->yazilan.substr(0, 36), "GET / HTTP/1.1\r\nHost: site.example\r\n");
  EXPECT_EQ(sayi(s2, "sertifika_gun_kaldi"), 0);
  EXPECT_EQ(s2.Ozet, "web erişim tanısı: sertifika_suresi_dolmus");
}

// Days are truncated toward zero, not floored: -36 h gives -1, -23 h gives 0, and 89 days 23 h
// gives 89.
TEST(WebErisimTani, SertifikaGunleriSifiraDogruKesilir) {
  const struct {
    DuvarSaati::duration kalan;
    std::int64_t gun;
  } durumlar[] = {{hours(24 * 89 + 23), 89}, {-hours(36), -1}, {-hours(23), 0}, {hours(24), 1}};
  for (const auto& d : durumlar) {
    auto web = std::make_shared<SahteWeb>();
    web->sertifika = sertifika(true, d.kalan);
    EXPECT_EQ(sayi(calistir(web).sonuc, "sertifika_gun_kaldi"), d.gun);
  }
}

// The fake hands out at most seven bytes per read, so head and body are put together over many
// reads. Once a head is complete its status stands, even if the body then times out. A head that
// is cut off, never ends or is longer than the limit gives no status.
TEST(WebErisimTani, OkunamayanYanit) {
  const struct {
    const char* ad;
    std::string yanit;
    bool sonraKapat;
    int durum;
  } durumlar[] = {
      {"no status line", "merhaba\r\n\r\n", true, 0},
      {"a two-digit status", "HTTP/1.1 20 X\r\n\r\n", true, 0},
      {"head cut off", "HTTP/1.1 200 OK\r\nDate: x", true, 0},
      {"head never ends", "HTTP/1.1 200 OK\r\n", false, 0},
      {"body longer than the drain and never closed", "HTTP/1.1 204 OK\r\n\r\n", false, 204},
      {"body of unknown length", "HTTP/1.0 200 OK\r\n\r\n" + std::string(10000, 'x'), false, 200},
      {"head over the limit", "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x') + "\r\n\r\n", true, 0},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto web = std::make_shared<SahteWeb>();
    web->sertifika = sertifika(true, days(30));
    web->yanit = d.yanit;
    web->sonraKapat = d.sonraKapat;
    const auto s = calistir(web).sonuc;
    EXPECT_EQ(sayi(s, "http_durum"), d.durum);
    // Without a status the reason is bilinmiyor; every status parsed here is one that reads as
    // erisilebilir.
    EXPECT_EQ(metin(s, "neden"), d.durum == 0 ? "bilinmiyor" : "erisilebilir");
  }
}

// Accepts IMF-fixdate, the form with a full day name and a two-digit year, and asctime with its
// day space-padded or zero-padded. Rejects any zone but GMT, impossible dates, hour 24, a padded
// day in IMF form, extra spaces, trailing text and ISO 8601.
TEST(WebErisimTani, HttpTarihBicimleri) {
  const auto beklenen = sys_days(year(1994) / November / 6) + hours(8) + minutes(49) + seconds(37);
  for (const char* t : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                        "Sun Nov 06 08:49:37 1994"}) {
    EXPECT_EQ(HttpTarihiCoz(t), std::optional<DuvarSaati::time_point>(beklenen)) << t;
  }
  // The two-digit year 30 is read as 2030, while 94 above is read as 1994.
  EXPECT_EQ(HttpTarihiCoz("Tuesday, 01-Jan-30 00:00:00 GMT"),
            std::optional<DuvarSaati::time_point>(sys_days(year(2030) / January / 1)));
  for (const char* t : {"", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 31 Feb 1994 08:49:37 GMT",
                        "Sun, 06 Nov 1994 24:00:00 GMT", "Sun,  6 Nov 1994 08:49:37 GMT", "Sun Nov   6 08:49:37 1994",
                        "Sun, 06 Nov 1994 08:49:37 GMT x", "1994-11-06T08:49:37Z"}) {
    EXPECT_FALSE(HttpTarihiCoz(t).has_value()) << t;
  }
}

// Names are found by a telling part of the id, such as a FirefoxURL suffix or an AppX id ending in
// MicrosoftEdge. An unknown id gives an empty name, and so does a progId such as chromehtml when
// it is given as a desktop id.
TEST(WebErisimTani, TarayiciAdlari) {
  using T = TarayiciKimligi::Tur;
  const struct {
    T tur;
    const char* kimlik;
    const char* ad;
  } durumlar[] = {
      {T::ProgId, "ChromeHTML", "Google Chrome"},
      {T::ProgId, "MSEdgeHTM", "Microsoft Edge"},
      {T::ProgId, "AppX90nv6nhay5n6a98fnetv7tpk64pp35es.MicrosoftEdge", "Microsoft Edge"},
      {T::ProgId, "FirefoxURL-308046B0AF4A39CB", "Mozilla Firefox"},
      {T::ProgId, "BraveHTML", "Brave"},
      {T::ProgId, "OperaStable", "Opera"},
      {T::ProgId, "YandexHTML", "Yandex"},
      {T::ProgId, "IE.HTTPS", "Internet Explorer"},
      {T::ProgId, "VivaldiHTM.X", ""},
      {T::ProgId, "", ""},
      {T::Masaustu, "firefox-esr.desktop", "Mozilla Firefox"},
      {T::Masaustu, "org.mozilla.firefox.desktop", "Mozilla Firefox"},
      {T::Masaustu, "google-chrome.desktop", "Google Chrome"},
      {T::Masaustu, "chromium.desktop", "Chromium"},
      {T::Masaustu, "com.brave.Browser.desktop", "Brave"},
      {T::Masaustu, "microsoft-edge.desktop", "Microsoft Edge"},
      {T::Masaustu, "org.gnome.Epiphany.desktop", ""},
      {T::Masaustu, "chromehtml", ""},
  };
  for (const auto& d : durumlar) EXPECT_EQ(tarayiciAdi({d.tur, d.kimlik}), d.ad) << d.kimlik;

  // As the cases show, the version is the run of digits and dots with the dots at its ends
  // trimmed, "v" and any bracketed text are dropped, and text without digits gives an empty
  // string.
  const std::pair<const char*, const char*> surumler[] = {
      {"115.0 (64-bit)", "115.0"}, {"v120.0.6099.71", "120.0.6099.71"}, {"..1.2..", "1.2"}, {"beta", ""}, {"", ""}};
  for (const auto& [ham, temiz] : surumler) EXPECT_EQ(surumSuz(ham), temiz) << ham;
}

// HKCU wins over HKLM when both hold a version (121.0 over 120.0), and Edge is also read under
// WOW6432Node. A value without digits ("x") or a key that is not read (Opera) leaves only the bare
// name.
TEST(WebErisimTani, TarayiciSurumKaynaklari) {
  const struct {
    const char* progId;
    std::map<std::string, std::string> degerler;
    const char* tarayici;
  } durumlar[] = {
      {"ChromeHTML", {{"HKLM|SOFTWARE\\Google\\Chrome\\BLBeacon|version", "120.0.1"}}, "Google Chrome 120.0.1"},
      {"ChromeHTML",
       {{"HKCU|Software\\Google\\Chrome\\BLBeacon|version", "121.0"},
        {"HKLM|SOFTWARE\\Google\\Chrome\\BLBeacon|version", "120.0"}},
       "Google Chrome 121.0"},
      {"MSEdgeHTM", {{"HKLM|SOFTWARE\\WOW6432Node\\Microsoft\\Edge\\BLBeacon|version", "119.0"}}, "Microsoft Edge 119.0"},
      {"FirefoxURL-1", {{"HKCU|SOFTWARE\\Mozilla\\Mozilla Firefox|CurrentVersion", "x"}}, "Mozilla Firefox"},
      {"BraveHTML", {{"HKCU|Software\\BraveSoftware\\Brave-Browser\\BLBeacon|version", "1.60.1"}}, "Brave 1.60.1"},
      {"OperaStable", {{"HKCU|Software\\Opera|version", "100"}}, "Opera"},
  };
  for (const auto& d : durumlar) {
    // A plain object is enough here, since varsayilanTarayici needs only the browser identity and
    // the registry look-ups.
    SahteWeb web;
    web.tarayici = {TarayiciKimligi::Tur::ProgId, d.progId};
    web.kayitDegerleri = d.degerler;
    EXPECT_EQ(varsayilanTarayici(web), d.tarayici);
  }
}

// IPv4 is written dotted. IPv6 turns only the longest run of zero groups into "::" and keeps
// single zeros, writes an IPv4-mapped address with a dotted tail, and any other length gives an
// empty string.
TEST(WebErisimTani, AdresMetinleri) {
  const struct {
    std::vector<std::uint8_t> bayt;
    const char* metin;
  } durumlar[] = {
      {{93, 184, 216, 34}, "93.184.216.34"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8:0:1::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8:1:0:1::1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 5}, "::ffff:10.0.0.5"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "fe80::"},
      {{1, 2, 3}, ""},
  };
  for (const auto& d : durumlar) EXPECT_EQ(platform::AdresMetni(d.bayt.data(), d.bayt.size()), d.metin);
}

}  // namespace
}  // namespace yorvel::komut
