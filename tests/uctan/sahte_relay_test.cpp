// The yorvel program against a relay that the test scripts: identity renewal on a code
// collision, the stop on "guncelle", the back-off, frames the agent must not accept, a late
// challenge, the once-per-process alias request and the termination signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <regex>

#include "protokol/base64.h"
#include "protokol/kurallar.h"
#include "temel/baytlar.h"
#include "uctan/ajan.h"
#include "uctan/sahte_relay.h"

namespace yorvel::uctan {
namespace {

class SahteRelayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && ajan) std::cerr << "--- yorvel günlüğü ---\n" << ajan->HataCiktisi() << "---\n";
  }
  std::unique_ptr<Cocuk> Baslat(const std::vector<std::string>& arg = {}, const OrtamDegisikligi& ortam = {}) {
    return ev.Baslat(relay.Adres(), relay.CaDosyasi(), arg, ortam);
  }
  // A request answered without a display: the agent is still reading this connection.
  void HalaOkuyor(RelayBaglantisi& c, const std::string& oturum = "yoklama1") {
    protokol::Istek istek;
    istek.OturumID = oturum;
    istek.Metin = "Yazıcıya bakacağız";
    istek.Komutlar = std::vector<std::string>{"sistem_bilgisi"};
    istek.ZamanAsimiSn = 30;
    ASSERT_TRUE(c.Gonder(istek));
    auto karar = c.Bekle<protokol::Karar>();
    ASSERT_NE(karar, nullptr);
    EXPECT_EQ(karar->OturumID, oturum);
    EXPECT_FALSE(karar->Onay);
    EXPECT_EQ(karar->Neden, "gosterilemedi");
  }

  SahteRelay relay;
  AjanEvi ev;
  std::unique_ptr<Cocuk> ajan;
};

protokol::KayitHata kayitHatasi(const char* neden) {
  protokol::KayitHata kh;
  kh.Neden = neden;
  return kh;
}

TEST_F(SahteRelayTest, CakismadaYeniAnahtarlaHemenYenidenKaydolurVeAnahtarKalir) {
  ajan = Baslat({"--kod"});
  auto c1 = relay.Kabul();
  ASSERT_NE(c1, nullptr);
  auto k1 = c1->KayitAl();
  ASSERT_NE(k1, nullptr);
  ASSERT_TRUE(c1->Gonder(kayitHatasi("cakisma")));
  EXPECT_TRUE(c1->KapandiMi());

  auto c2 = relay.Kabul();
  ASSERT_NE(c2, nullptr);
  auto k2 = c2->KayitAl();
  ASSERT_NE(k2, nullptr);
  EXPECT_NE(k2->Pubkey, k1->Pubkey);
  ASSERT_TRUE(c2->Dogrula(*k2, "654321"));
  EXPECT_TRUE(ajan->BekleMetin("Erişim kodu: 654 321", Akis::Cikti));
  ASSERT_TRUE(ajan->BekleMetin("kod=***321"));
  // The collision leads straight to a new dial: no back-off line in between.
  EXPECT_EQ(ajan->HataCiktisi().find("bağlantı koptu"), std::string::npos);

  // The renewed key is the one kept: the next start registers with it.
  ajan->SinyalGonder(SIGTERM);
  EXPECT_EQ(ajan->Bitir(), 0);
  ajan = Baslat();
  auto c3 = relay.Kabul();
  ASSERT_NE(c3, nullptr);
  auto k3 = c3->KayitAl();
  ASSERT_NE(k3, nullptr);
  EXPECT_EQ(k3->Pubkey, k2->Pubkey);
}

TEST_F(SahteRelayTest, GuncelleAjaniSifirIleBitirir) {
  const struct {
    const char* ad;
    bool imzadanSonra;
  } durumlar[] = {{"kayittan hemen sonra", false}, {"imzadan sonra", true}};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    AjanEvi yeniEv;
    ajan = yeniEv.Baslat(relay.Adres(), relay.CaDosyasi());
    auto c = relay.Kabul();
    ASSERT_NE(c, nullptr);
    auto kayit = c->KayitAl();
    ASSERT_NE(kayit, nullptr);
    if (d.imzadanSonra) {
      protokol::Meydan m;
      Baytlar nonce(32, 7);
      m.Nonce = protokol::Base64Kodla(nonce);
      m.Zaman = "1800000000";
      ASSERT_TRUE(c->Gonder(m));
      ASSERT_NE(c->Bekle<protokol::Imza>(), nullptr);
    }
    ASSERT_TRUE(c->Gonder(kayitHatasi("guncelle")));
    EXPECT_EQ(ajan->Bitir(), 0);
    EXPECT_NE(ajan->HataCiktisi().find("level=WARN msg=\"istemci güncellenmeli; kapatılıyor\""), std::string::npos);
    // No further dial after the stop.
    EXPECT_EQ(relay.Kabul(300ms), nullptr);
  }
}

// Every connection registers and then drops: the delay is not reset by a successful registration,
// doubles up to its cap and is jittered within ±20 %.
TEST_F(SahteRelayTest, GeriCekilmeKayittanSonraDaBuyurVeSarsilir) {
  ajan = Baslat();
  constexpr int kBaglanti = 6;
  for (int i = 0; i < kBaglanti; ++i) {
    SCOPED_TRACE(i);
    auto c = relay.Kabul(60s);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Kaydet(), nullptr);
    c->Kapat();
  }
  ASSERT_TRUE(ajan->BekleAdet("bağlantı koptu, yeniden denenecek", kBaglanti));
  const auto beklemeler = GunlukDegerleri(ajan->HataCiktisi(), "bağlantı koptu, yeniden denenecek", "bekleme");
  ASSERT_EQ(beklemeler.size(), static_cast<size_t>(kBaglanti));
  EXPECT_EQ(beklemeler[0], "1s");
  bool sarsildi = false;
  for (size_t i = 1; i < beklemeler.size(); ++i) {
    SCOPED_TRACE(beklemeler[i]);
    const double once = SureSaniye(beklemeler[i - 1]);
    const double simdi = SureSaniye(beklemeler[i]);
    ASSERT_GT(once, 0);
    const double nominal = std::min(2 * once, 30.0);
    EXPECT_GE(simdi, std::max(1.0, nominal * 0.8 - 1e-6));
    EXPECT_LT(simdi, nominal * 1.2 + 1e-6);
    EXPECT_LE(simdi, 36.0);
    if (std::abs(simdi - nominal) > 1e-3) sarsildi = true;
  }
  EXPECT_TRUE(sarsildi) << "hiçbir bekleme sarsılmamış";
}

// Frames that end the connection, each for a fresh agent (so no back-off piles up).
TEST_F(SahteRelayTest, GecersizCercevelerBaglantiyiBitirir) {
  const std::string kilitAc = R"({"tip":"kilit_ac"})";
  constexpr size_t kSinir = 16u << 20;
  auto doldur = [&](size_t boyut) { return kilitAc + std::string(boyut - kilitAc.size(), ' '); };
  // Both padded frames decode: only their size tells them apart.
  ASSERT_TRUE(protokol::Coz(doldur(kSinir + 1)).Tamam());

  const struct {
    const char* ad;
    std::string cerceve;
    bool metin;
    const char* hata;  // in the warn line's "hata"
  } durumlar[] = {
      {"json değil", "bu bir json değil", true, "baglanti: çözme: "},
      {"ikili çerçeve", kilitAc, false, "baglanti: beklenmeyen çerçeve tipi"},
      {"bilinmeyen tip", R"({"tip":"uydurma"})", true, "baglanti: çözme: "},
      {"kurala uymayan istek", R"({"tip":"istek","oturum_id":"o1","metin":"x","komutlar":[],"zaman_asimi_sn":30})",
       true, "baglanti: çözme: "},
      // The transport reports either the size or the failed TLS teardown after it.
      {"16 MiB + 1", doldur(kSinir + 1), true, "baglanti: okunamadı: "},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    AjanEvi yeniEv;
    ajan = yeniEv.Baslat(relay.Adres(), relay.CaDosyasi());
    auto c = relay.Kabul();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Kaydet(), nullptr);
    c->Ham(d.cerceve, d.metin);  // the agent may drop the connection while it is being written
    EXPECT_TRUE(c->KapandiMi());
    ASSERT_TRUE(ajan->BekleMetin("bağlantı koptu, yeniden denenecek"));
    const auto hatalar = GunlukDegerleri(ajan->HataCiktisi(), "bağlantı koptu, yeniden denenecek", "hata");
    ASSERT_EQ(hatalar.size(), 1u);
    EXPECT_NE(hatalar[0].find(d.hata), std::string::npos) << hatalar[0];
    ajan.reset();
  }

  // A message of exactly 16 MiB is read, logged as unexpected, and the connection stays.
  ajan = Baslat();
  auto c = relay.Kabul();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Kaydet(), nullptr);
  ASSERT_TRUE(c->Ham(doldur(kSinir)));
  HalaOkuyor(*c);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"beklenmeyen mesaj yok sayıldı\" tip=kilit_ac"));
  EXPECT_EQ(ajan->HataCiktisi().find("bağlantı koptu"), std::string::npos);
}

// A relay that announces a message over the limit and then says nothing more (no payload, no
// answer to the closing handshake, the TCP connection left open) must not hold the agent: the
// connection ends and the agent goes on to its back-off.
TEST_F(SahteRelayTest, SinirAsanMesajiDuyurupSusanRelayAjaniTutamaz) {
  ajan = Baslat();
  auto c = relay.Kabul();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Kaydet(), nullptr);
  const std::uint64_t boyut = (16u << 20) + 1;
  std::string baslik = {'\x81', '\x7f'};  // final text frame, 64-bit length, unmasked
  for (int i = 7; i >= 0; --i) baslik.push_back(static_cast<char>((boyut >> (8 * i)) & 0xff));
  ASSERT_TRUE(c->TlsHam(baslik));
  EXPECT_TRUE(ajan->BekleMetin("bağlantı koptu, yeniden denenecek", Akis::Hata, 40s));
}

TEST_F(SahteRelayTest, TakmaAdIstegiSurecBasinaBirKezGider) {
  const std::string istenen = "Deneme12";
  auto normal = protokol::TakmaAdNormalize(istenen);
  ASSERT_TRUE(normal.Tamam());
  ajan = Baslat({"--kod", "--takma-ad", istenen});

  auto c1 = relay.Kabul();
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c1->Kaydet("123456", ""), nullptr);
  auto istek = c1->Bekle<protokol::TakmaAd>();
  ASSERT_NE(istek, nullptr);
  EXPECT_EQ(istek->TakmaAd, istenen);  // sent as given; the relay normalises it
  protokol::TakmaAdSonuc sonuc;
  sonuc.Ok = true;
  sonuc.TakmaAd = *normal;
  ASSERT_TRUE(c1->Gonder(sonuc));
  EXPECT_TRUE(ajan->BekleMetin("Takma ad kaydedildi: " + *normal, Akis::Cikti));
  c1->Kapat();

  // The relay still reports no alias; the reconnected agent does not ask again.
  auto c2 = relay.Kabul();
  ASSERT_NE(c2, nullptr);
  ASSERT_NE(c2->Kaydet("123456", ""), nullptr);
  HalaOkuyor(*c2);
  const std::string gunluk = ajan->HataCiktisi();
  size_t adet = 0;
  for (size_t i = gunluk.find("takma ad isteği gönderiliyor"); i != std::string::npos;
       i = gunluk.find("takma ad isteği gönderiliyor", i + 1)) {
    ++adet;
  }
  EXPECT_EQ(adet, 1u);
}

unsigned short kapaliPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);  // nothing listens there any more
  return ntohs(a.sin_port);
}

TEST_F(SahteRelayTest, SonlandirmaSinyalleriTemizKapatir) {
  const struct {
    const char* ad;
    int sinyal;
    bool kayitli;  // otherwise waiting between failed dials
  } durumlar[] = {
      {"SIGTERM kayıtlıyken", SIGTERM, true},
      {"SIGINT kayıtlıyken", SIGINT, true},
      {"SIGTERM beklerken", SIGTERM, false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    AjanEvi yeniEv;
    std::unique_ptr<RelayBaglantisi> c;
    if (d.kayitli) {
      ajan = yeniEv.Baslat(relay.Adres(), relay.CaDosyasi());
      c = relay.Kabul();
      ASSERT_NE(c, nullptr);
      ASSERT_NE(c->Kaydet(), nullptr);
      ASSERT_TRUE(ajan->BekleMetin("kayıt başarılı"));
    } else {
      ajan = yeniEv.Baslat("wss://127.0.0.1:" + std::to_string(kapaliPort()) + "/vori/ws", relay.CaDosyasi());
      ASSERT_TRUE(ajan->BekleMetin("bağlantı koptu, yeniden denenecek"));
    }
    ajan->SinyalGonder(d.sinyal);
    EXPECT_EQ(ajan->Bitir(), 0);
    EXPECT_NE(ajan->HataCiktisi().find("msg=kapatılıyor"), std::string::npos);
  }
}

}  // namespace
}  // namespace yorvel::uctan
