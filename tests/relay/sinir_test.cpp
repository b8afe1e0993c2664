// The real vori-relay against clients that try to crash or exhaust it: a body nested past any
// sense, strangers holding connections or sending huge frames before they register, idle sockets
// on the operator API, and the budgets and buffers that must tell the truth when they fill.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include <sys/socket.h>

#include "gercek_relay.h"
#include "relay/cekirdek/durum.h"
#include "relay/depo/durum_dosyasi.h"
#include "relay/depo/sqlite.h"
#include "relay/cekirdek/json.h"
#include "relay/cekirdek/kod.h"

namespace yorvel::relay::test {
namespace {

class SinirTest : public ::testing::Test {
 protected:
  yorvel::test::GeciciDizin gecici_{"relay-sinir"};
  std::filesystem::path dizin_ = gecici_.Yol();
  std::string veri_ = (dizin_ / "veri").string();

  ApiIstemcisi api(const RelaySureci& r) { return ApiIstemcisi(r.api, *JetonOku(veri_)); }
};

rapidjson::Document jsonu(const std::string& govde) {
  rapidjson::Document d;
  d.Parse(govde.c_str());
  EXPECT_TRUE(d.IsObject()) << govde.substr(0, 200);
  return d;
}

// The server's own count of what it holds (GET /v1/durum).
rapidjson::Document durum(const ApiIstemcisi& api) {
  auto c = api.Iste("GET", "/v1/durum");
  EXPECT_TRUE(c.Tamam() && c->durum == 200);
  return jsonu(c ? c->govde : "");
}

// Reads the event stream from `sonra` until an event of kind `tur` comes; its "neden", or nullopt.
std::optional<std::string> olayBekle(const ApiIstemcisi& api, std::uint64_t& sonra, const std::string& tur) {
  for (int i = 0; i < 10; ++i) {
    auto c = api.Iste("GET", "/v1/olaylar?sonra=" + std::to_string(sonra) + "&bekle=2");
    if (!c || c->durum != 200) return std::nullopt;
    auto d = jsonu(c->govde);
    sonra = d["son"].GetUint64();
    for (const auto& o : d["olaylar"].GetArray()) {
      if (o["tur"].GetString() == tur) return o.HasMember("neden") ? o["neden"].GetString() : std::string();
    }
  }
  return std::nullopt;
}

// An accepted session on a registered agent: its identifier.
std::string oturumAc(const ApiIstemcisi& api, Istemci& ajan, const std::string& kod) {
  auto istek = api.Iste("POST", "/v1/istek",
                        R"({"hedef":")" + kod + R"(","metin":"Sınama","komutlar":["ekran_goruntusu"],"sure":60})");
  EXPECT_TRUE(istek.Tamam() && istek->durum == 200);
  auto gelen = ajan.Bekle<protokol::Istek>();
  if (gelen == nullptr) return {};
  protokol::Karar karar;
  karar.OturumID = gelen->OturumID;
  karar.Onay = true;
  ajan.Gonder(karar);
  return gelen->OturumID;
}

protokol::Sonuc ekranSonucu(const std::string& oturum, std::size_t pngBayti) {
  protokol::Sonuc s;
  s.OturumID = oturum;
  s.KomutID = "k1";
  s.Ok = true;
  s.EkranNo = 1;
  s.EkranSayisi = 1;
  std::string png = "\x89PNG\r\n\x1a\n";
  png.resize(std::max(pngBayti, png.size()), 'x');
  s.VeriB64 = protokol::Base64Kodla(Baytlar(png.begin(), png.end()));
  return s;
}

TEST_F(SinirTest, DerinIcIceGovdeAcikHataAlirRelayAyaktaKalir) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  const std::string derin = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    const char* yol;
    std::string govde;
  } durumlar[] = {
      {"/v1/komut", R"({"oturum":"x","komut":"sistem_bilgisi","parametreler":{"a":)" + derin + "}}"},
      {"/v1/istek", R"({"hedef":"123456","metin":"m","komutlar":)" + derin + "}"},
      {"/v1/kapat", derin},
  };
  auto a = api(relay);
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.yol);
    auto c = a.Iste("POST", d.yol, d.govde);
    ASSERT_TRUE(c.Tamam()) << c.hata().Metin() << relay.HataCiktisi().substr(0, 2000);
    EXPECT_EQ(c->durum, 400);
    EXPECT_NE(c->govde.find("iç içe geçme çok derin"), std::string::npos) << c->govde;
  }
  auto liste = a.Iste("GET", "/v1/cihazlar");
  ASSERT_TRUE(liste.Tamam());
  EXPECT_EQ(liste->durum, 200);
}

// Before registering, a stranger gets a few places per source and frames of a few KiB: 40
// connections from one address find 32 places, and each then sending the first MiB of a huge
// message is cut at its frame header, so the relay holds nothing for them.
TEST_F(SinirTest, KayitsizBaglantilarSinirliVeKucukCerceveli) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  auto a = api(relay);
  std::vector<std::unique_ptr<Istemci>> acik;
  for (int i = 0; i < 40; ++i) {
    try {
      acik.push_back(std::make_unique<Istemci>(relay.port, relay.ca));
    } catch (const std::exception&) {  // closed by the relay before the TLS handshake
    }
  }
  EXPECT_EQ(acik.size(), 32u);
  auto d = durum(a);
  EXPECT_EQ(d["kayitsiz"].GetUint64(), acik.size());

  const std::string mib(1u << 20, 'a');
  for (auto& c : acik) c->ParcaGonder(mib);
  ASSERT_TRUE(relay.KapananBaglantilar(acik.size())) << "the relay kept reading the huge frames";
  for (int i = 0; i < 100 && durum(a)["kayitsiz"].GetUint64() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the last handlers let go
  }
  d = durum(a);
  EXPECT_EQ(d["kayitsiz"].GetUint64(), 0u);
  EXPECT_LT(d["okuma_bayti"].GetInt64(), 256 << 10);
  acik.clear();

  // Places are free again, and a registered device may send a large result.
  auto anahtar = *protokol::AnahtarCiftiUret();
  Istemci ajan(relay.port, relay.ca);
  std::string kod = kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws"));
  ASSERT_EQ(kod.size(), 6u);
  std::string oturum = oturumAc(a, ajan, kod);
  ajan.Gonder(ekranSonucu(oturum, 300u << 10));
  std::uint64_t sonra = 0;
  EXPECT_TRUE(olayBekle(a, sonra, "sonuc").has_value());
}

// A request the API will not read is answered with why, not with a closed connection.
TEST_F(SinirTest, OkunmayanApiIstegiNedeniniSoyler) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  const auto port = static_cast<unsigned short>(std::stoi(relay.api.substr(relay.api.rfind(':') + 1)));
  const struct {
    std::string istek;
    const char* durum;
  } durumlar[] = {
      {"POST /v1/istek HTTP/1.1\r\nHost: x\r\nContent-Length: 2097152\r\n\r\n", "HTTP/1.1 413"},
      {"POST /v1/istek HTTP/1.1\r\nHost: x\r\nX-Dolgu: " + std::string(64 << 10, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
      {"GET /v1/cihazlar HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.durum);
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(s, asio::buffer(d.istek));
    std::string cevap;
    boost::system::error_code ec;
    std::array<char, 4096> parca{};
    for (;;) {
      const std::size_t n = s.read_some(asio::buffer(parca), ec);
      cevap.append(parca.data(), n);
      if (ec) break;
    }
    EXPECT_EQ(cevap.rfind(d.durum, 0), 0u) << cevap.substr(0, 200);
    EXPECT_NE(cevap.find("{\"hata\":\"relay: "), std::string::npos) << cevap.substr(0, 400);
  }
  auto c = api(relay).Iste("GET", "/v1/cihazlar");
  ASSERT_TRUE(c.Tamam()) << c.hata().Metin();
  EXPECT_EQ(c->durum, 200);
}

TEST_F(SinirTest, YetkisizBostaApiBaglantilariMasayiKilitlemez) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  const std::string port = relay.api.substr(relay.api.rfind(':') + 1);
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> bosta;
  for (int i = 0; i < 40; ++i) {
    bosta.emplace_back(io);
    bosta.back().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port))});
  }
  bosta.front().write_some(asio::buffer(std::string("GET /v1/cihazlar HTTP/1.1\r\nHost: x\r\n")));  // and stops
  auto c = api(relay).Iste("GET", "/v1/cihazlar");
  ASSERT_TRUE(c.Tamam()) << c.hata().Metin();
  EXPECT_EQ(c->durum, 200);
}

// 40 devices behind one address come back after a restart: known keys that sign correctly cost
// their source nothing, while new keys still spend the budget and a known key still gets in.
TEST_F(SinirTest, BilinenAnahtarlarKayitHakkiHarcamaz) {
  ASSERT_FALSE(DizinHazirla(veri_));
  Durum d = *YeniDurum();
  std::vector<protokol::AnahtarCifti> anahtarlar;
  for (int i = 0; i < 40; ++i) {
    anahtarlar.push_back(*protokol::AnahtarCiftiUret());
    std::string pub = protokol::PubkeyKodla(anahtarlar.back().genel);
    d.cihazlar[pub] = CihazKaydi{pub, KodTuret(d.sir, anahtarlar.back().genel), "", std::chrono::system_clock::now()};
  }
  ASSERT_FALSE(DosyaYazAtomik(YolBirlestir(veri_, "durum.json"), DurumMetni(d), 0600));  // imported at start
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  const std::string url = "wss://127.0.0.1:" + relay.port + "/vori/ws";
  auto bilinenKayit = [&](const protokol::AnahtarCifti& a) {
    Istemci c(relay.port, relay.ca);
    return kodu(kayitOl(c, a, a, url)) == KodTuret(d.sir, a.genel);
  };
  for (const auto& a : anahtarlar) EXPECT_TRUE(bilinenKayit(a));
  int dolu = 0;
  for (int i = 0; i < 25; ++i) {
    Istemci c(relay.port, relay.ca);
    auto yeni = *protokol::AnahtarCiftiUret();
    c.Gonder(kayitMesaji(yeni));
    auto m = c.Oku();  // a challenge, or "dolu" once the budget is spent
    if (auto* h = dynamic_cast<protokol::KayitHata*>(m.get()); h != nullptr && h->Neden == "dolu") ++dolu;
  }
  EXPECT_GE(dolu, 4);  // 20 at once, then one per 3 s
  EXPECT_TRUE(bilinenKayit(anahtarlar.front()));
}

TEST_F(SinirTest, OlayTamponuTasincaOkuyucuBosluguGorur) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  auto a = api(relay);
  auto anahtar = *protokol::AnahtarCiftiUret();
  Istemci ajan(relay.port, relay.ca);
  std::string kod = kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws"));
  std::string oturum = oturumAc(a, ajan, kod);
  const protokol::Sonuc s = ekranSonucu(oturum, 16);
  for (int i = 0; i < 1100; ++i) ajan.Gonder(s);
  std::uint64_t son = 0;
  // Each long poll returns as soon as anything new is in, so under a slow build the relay may need
  // many of them to take in all 1,100 results. The buffer is read once it is still: a poll that
  // brings nothing new after the last result, so that izle later sees the same loss.
  const auto sinir = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < sinir) {
    const std::uint64_t yeni =
        jsonu(a.Iste("GET", "/v1/olaylar?sonra=" + std::to_string(son) + "&bekle=2")->govde)["son"].GetUint64();
    if (yeni == son && son >= 1100) break;
    son = yeni;
  }
  ASSERT_GE(son, 1100u);
  auto d = jsonu(a.Iste("GET", "/v1/olaylar?sonra=0")->govde);
  const std::uint64_t kayip = d["kayip"].GetUint64();
  EXPECT_GT(kayip, 0u);
  EXPECT_EQ(kayip + d["olaylar"].Size(), d["son"].GetUint64());  // results may still have come in since

  Cocuk izle({VORI_OPERATOR_YOLU, "--veri", veri_, "izle", "--klasor", dizin_.string()}, {});
  EXPECT_TRUE(izle.BekleMetin("kayip_olaylar sayi=" + std::to_string(kayip) + "\n", Akis::Cikti))
      << izle.Cikti().substr(0, 500);
}

// A database that refuses a write (as a full disk would) makes an alias request a storage error,
// not an invalid alias; a database that is gone makes a new secret, and the log says so.
TEST_F(SinirTest, DepolamaHatasiVeKayipVeritabaniSoylenir) {
  {
    RelaySureci relay(veri_);
    ASSERT_FALSE(relay.port.empty());
    auto a = api(relay);
    auto anahtar = *protokol::AnahtarCiftiUret();
    Istemci ajan(relay.port, relay.ca);
    ASSERT_EQ(kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws")).size(), 6u);
    {
      auto db = sqlite::Veritabani::Ac(YolBirlestir(veri_, "relay.db"));
      ASSERT_TRUE(db.Tamam()) << db.hata().Metin();
      ASSERT_FALSE(db->Calistir("PRAGMA busy_timeout = 5000; "
                                "CREATE TRIGGER dolu BEFORE UPDATE ON cihazlar BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"));
    }
    protokol::TakmaAd t;
    t.TakmaAd = "yardimci";
    ajan.Gonder(t);
    std::uint64_t sonra = 0;
    auto neden = olayBekle(a, sonra, "depolama_hatasi");
    ASSERT_TRUE(neden.has_value());
    EXPECT_NE(neden->find("disk dolu"), std::string::npos) << *neden;
    // The next answer on the connection is to the next request: no "gecersiz" came in between.
    ajan.Gonder(kayitMesaji(anahtar));
    auto h = ajan.Bekle<protokol::KayitHata>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Neden, "zaten_bagli");
    EXPECT_NE(relay.HataCiktisi().find("durum yazılamadı, takma ad kaydedilemedi"), std::string::npos);
    EXPECT_EQ(relay.HataCiktisi().find("durum yoktu"), std::string::npos);
  }
  for (const char* ek : {"", "-wal", "-shm"}) std::filesystem::remove(YolBirlestir(veri_, std::string("relay.db") + ek));
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  EXPECT_TRUE(relay.GunlukBekle("veritabanında durum yoktu: yeni sır üretildi")) << relay.HataCiktisi();
}

// What a load balancer and a scraper see of a running relay: the health check for anyone, the
// figures for a caller who may read them.
TEST_F(SinirTest, SaglikVeMetriklerCalisanRelayda) {
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  auto anahtar = *protokol::AnahtarCiftiUret();
  Istemci ajan(relay.port, relay.ca);
  ASSERT_EQ(kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws")).size(), 6u);
  const ApiIstemcisi yetkili = api(relay), yabanci(relay.api, std::string(64, '0'));
  const struct {
    const ApiIstemcisi* kim;
    const char* yol;
    int durum;
    const char* parca;
  } durumlar[] = {
      {&yabanci, "/saglik", 200, R"({"durum":"hazir"})"},
      {&yabanci, "/metrikler", 401, ""},
      {&yetkili, "/metrikler", 200, "\nvori_kayit_toplam 1\n"},
      {&yetkili, "/metrikler", 200, "\nvori_bagli_cihaz 1\n"},
      {&yetkili, "/metrikler", 200, "\nvori_depo_yazma_saniye_bucket{le=\"+Inf\"} "},
  };
  for (const auto& d : durumlar) {
    auto c = d.kim->Iste("GET", d.yol);
    ASSERT_TRUE(c.Tamam()) << c.hata().Metin();
    EXPECT_EQ(c->durum, d.durum) << d.yol << ": " << c->govde;
    EXPECT_NE(c->govde.find(d.parca), std::string::npos) << d.yol << ": " << c->govde;
  }
}

}  // namespace
}  // namespace yorvel::relay::test
