// The real vori-relay over TLS on loopback: a fresh data folder, port 0, a WebSocket client that
// trusts the generated CA, registration with a fresh key, and the operator API driving a session.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gercek_relay.h"

namespace yorvel::relay::test {
namespace {

// The queues of the relay's end of a loopback connection, from the kernel's table of TCP sockets:
// bytes sent but not acknowledged, and bytes received that the relay has not read yet.
struct Kuyruklar {
  std::uint64_t giden = 0, gelen = 0;
};

std::optional<Kuyruklar> relayKuyruklari(const std::string& relayPort, std::uint16_t istemciPort) {
  char aranan[64];
  std::snprintf(aranan, sizeof aranan, "0100007F:%04X 0100007F:%04X", static_cast<unsigned>(std::stoul(relayPort)),
                static_cast<unsigned>(istemciPort));
  std::ifstream tablo("/proc/net/tcp");
  std::string satir;
  while (std::getline(tablo, satir)) {
    auto yer = satir.find(aranan);
    if (yer == std::string::npos) continue;
    std::istringstream alanlar(satir.substr(yer + std::strlen(aranan)));
    std::string durum, kuyruklar;
    alanlar >> durum >> kuyruklar;
    auto iki = kuyruklar.find(':');
    return Kuyruklar{std::stoull(kuyruklar.substr(0, iki), nullptr, 16), std::stoull(kuyruklar.substr(iki + 1), nullptr, 16)};
  }
  return std::nullopt;
}


class TlsTest : public ::testing::Test {
 protected:
  yorvel::test::GeciciDizin gecici_{"relay-tls"};
  std::filesystem::path dizin_ = gecici_.Yol();
};

TEST_F(TlsTest, KayitYenidenBaglanmaVeReddedilenler) {
  auto anahtar = *protokol::AnahtarCiftiUret();
  std::string veri = (dizin_ / "veri").string();
  std::string kod;
  {
    RelaySureci relay(veri);
    ASSERT_FALSE(relay.port.empty());
    std::string url = "wss://127.0.0.1:" + relay.port + "/vori/ws";
    {
      Istemci c(relay.port, relay.ca);
      kod = kodu(kayitOl(c, anahtar, anahtar, url));
      ASSERT_EQ(kod.size(), 6u);
    }
    {
      Istemci c(relay.port, relay.ca);
      EXPECT_EQ(kodu(kayitOl(c, anahtar, anahtar, url)), kod);
    }
    {
      Istemci c(relay.port, relay.ca);
      auto baska = *protokol::AnahtarCiftiUret();
      auto m = kayitOl(c, *protokol::AnahtarCiftiUret(), baska, url);
      auto* h = dynamic_cast<protokol::KayitHata*>(m.get());
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->Neden, "imza");
      EXPECT_EQ(c.Oku(), nullptr);  // closed
    }
    const struct {
      const char* ad;
      std::string cerceve;
      bool metin;
    } copler[] = {{"JSON olmayan", "bu bir mesaj değil", true},
                  {"ikili çerçeve", "{\"tip\":\"kayit\"}", false},
                  {"kayıttan önce 8 KiB'tan büyük", std::string((8u << 10) + 1, ' '), true}};
    for (const auto& d : copler) {
      SCOPED_TRACE(d.ad);
      Istemci c(relay.port, relay.ca);
      c.Ham(d.cerceve, d.metin);
      auto m = c.Oku();
      if (m) {  // a refusal may come first; then the connection ends
        EXPECT_EQ(m->MesajTipi(), "kayit_hata");
        m = c.Oku();
      }
      EXPECT_EQ(m, nullptr);
    }
    // Permissions of the secrets in the data folder.
    for (const char* ad : {"relay.db", "api-jetonu", "ca-anahtar.pem", "sunucu-anahtar.pem"}) {
      auto izin = std::filesystem::status(std::filesystem::path(veri) / ad).permissions();
      EXPECT_EQ(izin, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << ad;
    }
  }
  // A restart with the same folder keeps the code.
  RelaySureci relay(veri);
  ASSERT_FALSE(relay.port.empty());
  Istemci c(relay.port, relay.ca);
  EXPECT_EQ(kodu(kayitOl(c, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws")), kod);
}

// A registered peer that sends without reading: the relay's writes to it stall. Whether the peer
// then half-closes and resets while a frame to it is being written, or keeps sending until the
// frames waiting for it pass the limit, the relay ends that connection alone and serves the next.
TEST_F(TlsTest, OkumayanEsBaglantisiBitinceRelayAyaktaKalir) {
  std::string veri = (dizin_ / "veri").string();
  RelaySureci relay(veri);
  ASSERT_FALSE(relay.port.empty());
  const std::string url = "wss://127.0.0.1:" + relay.port + "/vori/ws";
  auto anahtar = *protokol::AnahtarCiftiUret();
  // Each one, sent again on a registered connection, is answered with "zaten_bagli".
  const protokol::Kayit kayitMesaj = kayitMesaji(anahtar);
  const std::string kayit = *protokol::Paketle(&kayitMesaj);
  const struct {
    const char* ad;
    bool sinirAsilir;  // keeps sending past the relay's queue limit
  } durumlar[] = {{"yazma sürerken yarım kapanış ve sıfırlama", false}, {"kuyruk sınırını aşan gönderim", true}};
  std::string kod;
  size_t biten = 0;
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    Istemci c(relay.port, relay.ca);
    std::string yeniKod = kodu(kayitOl(c, anahtar, anahtar, url));
    ASSERT_EQ(yeniKod.size(), 6u);
    if (!kod.empty()) {
      EXPECT_EQ(yeniKod, kod);
    }
    kod = yeniKod;
    // Sends in rounds until the relay has read all it was sent but its send queue no longer grows:
    // its buffers are full and a write of it is waiting for the peer.
    const auto istemciPort = c.YerelPort();
    std::uint64_t onceki = 0;
    int durgun = 0;
    bool koptu = false;
    for (int tur = 0; tur < 400 && durgun < 2; ++tur) {
      for (int i = 0; i < 1000 && !koptu; ++i) koptu = !c.Dene(kayit);
      if (koptu) break;
      std::optional<Kuyruklar> kuyruk;
      for (int bekle = 0; bekle < 500; ++bekle) {  // until the relay has read the round
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kuyruk = relayKuyruklari(relay.port, istemciPort);
        if (!kuyruk || kuyruk->gelen == 0) break;
      }
      ASSERT_TRUE(kuyruk.has_value());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kuyruk = relayKuyruklari(relay.port, istemciPort);
      ASSERT_TRUE(kuyruk.has_value());
      bool durgunTur = kuyruk->gelen == 0 && kuyruk->giden > 0 && kuyruk->giden == onceki;
      durgun = durgunTur ? durgun + 1 : 0;
      onceki = kuyruk->giden;
    }
    const bool durdu = durgun >= 2;
    if (d.sinirAsilir) {
      // 4096 frames more than the relay holds for one peer. The sends may all land in the socket
      // buffers before a slow relay has read them, so what counts is that the relay then ends it.
      for (int i = 0; i < 20000 && !koptu; ++i) koptu = !c.Dene(kayit);
      ASSERT_TRUE(relay.KapananBaglantilar(biten + 1)) << "the relay kept the frames of a peer that does not read";
    } else {
      ASSERT_TRUE(durdu) << "the relay's writes never stalled";
      ASSERT_FALSE(koptu);
      // The relay reads the end of input and ends the connection while its write is still waiting.
      c.YariKapat();
      ASSERT_TRUE(relay.KapananBaglantilar(biten + 1)) << "the relay did not end the half-closed connection";
    }
    c.Sifirla();
    ++biten;
    ASSERT_TRUE(relay.KapananBaglantilar(biten)) << "the relay did not end the connection";
  }
  // The relay still serves, and the device is free to register again.
  Istemci c(relay.port, relay.ca);
  EXPECT_EQ(kodu(kayitOl(c, anahtar, anahtar, url)), kod);
}

TEST_F(TlsTest, OperatorApiOturumuYurutur) {
  std::string veri = (dizin_ / "veri").string();
  RelaySureci relay(veri);
  ASSERT_FALSE(relay.port.empty());
  auto anahtar = *protokol::AnahtarCiftiUret();
  Istemci ajan(relay.port, relay.ca);
  std::string kod = kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws"));

  auto jeton = JetonOku(veri);
  ASSERT_TRUE(jeton.Tamam()) << jeton.hata().Metin();
  EXPECT_EQ(ApiIstemcisi(relay.api, "yanlis").Iste("GET", "/v1/cihazlar")->durum, 401);
  ApiIstemcisi api(relay.api, *jeton);
  auto liste = api.Iste("GET", "/v1/cihazlar");
  ASSERT_TRUE(liste.Tamam());
  EXPECT_NE(liste->govde.find("\"kod\":\"" + kod + "\""), std::string::npos) << liste->govde;

  auto istek = api.Iste("POST", "/v1/istek",
                        R"({"hedef":")" + kod + R"(","metin":"Merhaba","komutlar":["ekran_goruntusu"],"sure":30})");
  ASSERT_TRUE(istek.Tamam());
  ASSERT_EQ(istek->durum, 200) << istek->govde;
  auto gelen = ajan.Bekle<protokol::Istek>();
  ASSERT_NE(gelen, nullptr);
  protokol::Karar karar;
  karar.OturumID = gelen->OturumID;
  karar.Onay = true;
  ajan.Gonder(karar);
  // The decision is routed before the command is accepted; poll until it is.
  std::string govde = R"({"oturum":")" + gelen->OturumID + R"(","komut":"ekran_goruntusu","parametreler":{"ekran":"tum"}})";
  auto komut = api.Iste("POST", "/v1/komut", govde);
  for (int i = 0; i < 50 && komut && komut->durum == 409; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    komut = api.Iste("POST", "/v1/komut", govde);
  }
  ASSERT_TRUE(komut.Tamam());
  ASSERT_EQ(komut->durum, 200) << komut->govde;
  EXPECT_EQ(api.Iste("POST", "/v1/komut", R"({"oturum":")" + gelen->OturumID + R"(","komut":"sistem_bilgisi"})")->durum,
            403);
  auto k = ajan.Bekle<protokol::Komut>();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Komut, "ekran_goruntusu");

  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  protokol::Sonuc s;
  s.OturumID = k->OturumID;
  s.KomutID = k->KomutID;
  s.Ok = true;
  s.EkranNo = 1;
  s.EkranSayisi = 1;
  s.VeriB64 = protokol::Base64Kodla(png);
  ajan.Gonder(s);

  std::uint64_t sonra = 0;
  std::string sonucSatiri;
  for (int i = 0; i < 10 && sonucSatiri.empty(); ++i) {
    auto olaylar = api.Iste("GET", "/v1/olaylar?sonra=" + std::to_string(sonra) + "&bekle=5");
    ASSERT_TRUE(olaylar.Tamam());
    rapidjson::Document d;
    d.Parse(olaylar->govde.c_str());
    ASSERT_TRUE(d.IsObject()) << olaylar->govde;
    for (const auto& o : d["olaylar"].GetArray()) {
      rapidjson::StringBuffer b;
      rapidjson::Writer<rapidjson::StringBuffer> w(b);
      o.Accept(w);
      auto satir = OlaySatiri(b.GetString(), dizin_.string());
      ASSERT_TRUE(satir.Tamam()) << satir.hata().Metin();
      if (std::string(o["tur"].GetString()) == "sonuc") sonucSatiri = *satir;
    }
    sonra = d["son"].GetUint64();
  }
  std::string pngYolu = (dizin_ / ("ekran-" + k->OturumID + "-" + k->KomutID + "-1.png")).string();
  EXPECT_NE(sonucSatiri.find("ok=true ekran=1/1 png=" + pngYolu), std::string::npos) << sonucSatiri;
  auto dosya = DosyaOku(pngYolu);
  ASSERT_TRUE(dosya.Tamam() && dosya->has_value());
  EXPECT_EQ(**dosya, std::string(reinterpret_cast<const char*>(png), sizeof png));

  auto kapat = api.Iste("POST", "/v1/kapat", R"({"oturum":")" + k->OturumID + R"("})");
  ASSERT_TRUE(kapat.Tamam());
  EXPECT_EQ(kapat->durum, 200);
  auto kapatMesaji = ajan.Bekle<protokol::Kapat>();
  ASSERT_NE(kapatMesaji, nullptr);
  EXPECT_EQ(kapatMesaji->Neden, "tamam");
}

}  // namespace
}  // namespace yorvel::relay::test

namespace yorvel::relay::test {
namespace {

TEST_F(TlsTest, OperatorKomutSatiri) {
  std::string veri = (dizin_ / "veri").string();
  RelaySureci relay(veri);
  ASSERT_FALSE(relay.port.empty());
  auto anahtar = *protokol::AnahtarCiftiUret();
  Istemci ajan(relay.port, relay.ca);
  std::string kod = kodu(kayitOl(ajan, anahtar, anahtar, "wss://127.0.0.1:" + relay.port + "/vori/ws"));
  const std::string op = VORI_OPERATOR_YOLU;

  Cocuk izle({op, "--veri", veri, "izle", "--klasor", dizin_.string()}, {});
  auto [rc, cihazlar] = calistir({op, "--veri", veri, "cihazlar"});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(cihazlar.rfind(kod + " ad=PC-TLS platform=windows surum=1.0.0 baglandi=", 0), 0u) << cihazlar;

  auto [rc2, istek] = calistir({op, "--veri", veri, "istek", kod, "--metin", "Yazıcıya bakacağız", "--komutlar",
                                "sistem_bilgisi", "--sure", "30"});
  ASSERT_EQ(rc2, 0);
  auto gelen = ajan.Bekle<protokol::Istek>();
  ASSERT_NE(gelen, nullptr);
  EXPECT_EQ(istek, "oturum " + gelen->OturumID + "\n");
  EXPECT_EQ(gelen->Metin, "Operatör: gelistirme — Yazıcıya bakacağız");  // the shared token's operator
  protokol::Karar karar;
  karar.OturumID = gelen->OturumID;
  karar.Onay = true;
  ajan.Gonder(karar);

  std::pair<int, std::string> komut;
  for (int i = 0; i < 50; ++i) {  // until the decision has been routed
    komut = calistir({op, "--veri", veri, "komut", gelen->OturumID, "sistem_bilgisi"});
    if (komut.first == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(komut.second, "komut_id k1\n");
  auto [rc3, kotu] = calistir({op, "--veri", veri, "komut", gelen->OturumID, "sistem_bilgisi", "--parametre", "{"});
  EXPECT_EQ(rc3, 2);
  auto [rc4, yok] = calistir({op, "--veri", veri, "kapat", "yok"});
  EXPECT_EQ(rc4, 1);
  auto [rc5, kapat] = calistir({op, "--veri", veri, "kapat", gelen->OturumID});
  EXPECT_EQ(rc5, 0);
  EXPECT_EQ(kapat, "kapatildi " + gelen->OturumID + "\n");

  EXPECT_TRUE(izle.Bekle(std::regex("oturum_bitti.*\n"), Akis::Cikti, std::chrono::seconds(20)));
  izle.SinyalGonder(SIGTERM);
  izle.Bitir();
  const std::string olaylar = izle.Cikti();
  for (const std::string& parca :
       {" cihaz_baglandi kod=" + kod + "\n",
        " istek kod=" + kod + " oturum=" + gelen->OturumID + " komutlar=sistem_bilgisi sure=30 metin=\"Operatör: gelistirme — Yazıcıya bakacağız\"\n",
        " karar kod=" + kod + " oturum=" + gelen->OturumID + " onay=true\n",
        " komut kod=" + kod + " oturum=" + gelen->OturumID + " komut_id=k1 komut=sistem_bilgisi\n",
        " oturum_bitti kod=" + kod + " oturum=" + gelen->OturumID + " neden=operator\n"}) {
    EXPECT_NE(olaylar.find(parca), std::string::npos) << parca << "\n" << olaylar;
  }
}

}  // namespace
}  // namespace yorvel::relay::test

