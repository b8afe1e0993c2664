// The yorvel program against the development relay vori-relay, driven by vori-operator: the
// access code, its permanence across restarts and its renewal, and a request that no one can
// see on a machine without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "uctan/ajan.h"
#include "uctan/surec.h"

namespace yorvel::uctan {
namespace {

// vori-relay with a data folder of its own, on free ports; its "hazir" line gives the addresses.
class GercekRelay {
 public:
  GercekRelay() {
    surec_ = std::make_unique<Surec>(
        std::vector<std::string>{VORI_RELAY_YOLU, "--veri", dizin_.Yol(), "--dinle", "127.0.0.1:0", "--api",
                                 "127.0.0.1:0"},
        Ortam{});
    auto m = surec_->Bekle(std::regex(R"(hazir relay=(\S+) api=(\S+) ca=(\S+)\n)"), Akis::Cikti);
    if (!m) {
      ADD_FAILURE() << "relay hazır olmadı: " << surec_->Cikti() << surec_->HataCiktisi();
      return;
    }
    adres = (*m)[1];
    ca = (*m)[3];
  }
  ~GercekRelay() {
    surec_->SinyalGonder(SIGTERM);
    EXPECT_EQ(surec_->Bitir(), 0) << surec_->HataCiktisi();
  }
  // vori-operator with `arg` against this relay, to its end: exit code and standard output.
  std::pair<int, std::string> Operator(std::vector<std::string> arg) const {
    arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
    Surec op(arg, Ortam{});
    const int kod = op.Bitir();
    EXPECT_EQ(kod, 0) << op.HataCiktisi();
    return {kod, op.Cikti()};
  }
  std::unique_ptr<Surec> OperatorBaslat(std::vector<std::string> arg) const {
    arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
    return std::make_unique<Surec>(arg, Ortam{});
  }
  std::string adres, ca;

 private:
  GeciciDizin dizin_;
  std::unique_ptr<Surec> surec_;
};

// The code the agent printed with --kod, digits only; empty when none came.
std::string kodunuBekle(Surec& ajan) {
  auto m = ajan.Bekle(std::regex(R"(Erişim kodu: (\d{3}) (\d{3})\n)"), Akis::Cikti);
  EXPECT_TRUE(m.has_value()) << ajan.HataCiktisi();
  return m ? (*m)[1] + (*m)[2] : std::string();
}

int durdur(Surec& ajan) {
  ajan.SinyalGonder(SIGTERM);
  return ajan.Bitir();
}

TEST(GercekRelayTest, KodKayittaGelirYenidenBaslatmadaKalirYeniKodlaDegisir) {
  GercekRelay relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;

  auto ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  const std::string kod = kodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u);
  EXPECT_TRUE(ajan->BekleMetin("msg=\"kayıt başarılı\" kod=***" + kod.substr(3)));
  const auto [_, cihazlar] = relay.Operator({"cihazlar"});
  EXPECT_NE(cihazlar.find(kod), std::string::npos) << cihazlar;
  EXPECT_EQ(durdur(*ajan), 0);

  ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  EXPECT_EQ(kodunuBekle(*ajan), kod);
  EXPECT_EQ(durdur(*ajan), 0);

  ajan = ev.Baslat(relay.adres, relay.ca, {"--kod", "--yeni-kod"});
  const std::string yeni = kodunuBekle(*ajan);
  EXPECT_EQ(yeni.size(), 6u);
  EXPECT_NE(yeni, kod);
  EXPECT_EQ(durdur(*ajan), 0);
}

TEST(GercekRelayTest, EkransizMakinedeIstekGosterilemediIleReddedilir) {
  GercekRelay relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;
  auto ajan = ev.Baslat(relay.adres, relay.ca, {"--kod"});
  const std::string kod = kodunuBekle(*ajan);
  ASSERT_FALSE(kod.empty());

  auto izleyici = relay.OperatorBaslat({"izle"});
  const auto [_, cikti] =
      relay.Operator({"istek", kod, "--metin", "Yazıcı sorununa bakacağız", "--komutlar", "sistem_bilgisi", "--sure", "30"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cikti, m, std::regex(R"(oturum (\S+))"))) << cikti;
  const std::string oturum = m[1].str();

  EXPECT_TRUE(izleyici->Bekle(std::regex("karar kod=" + kod + " oturum=" + oturum + " onay=false karar_neden=gosterilemedi"),
                              Akis::Cikti))
      << izleyici->Cikti();
  EXPECT_TRUE(ajan->BekleMetin("msg=\"istek reddedildi\" neden=gosterilemedi oturum=" + oturum));
  EXPECT_EQ(durdur(*ajan), 0);
}

}  // namespace
}  // namespace yorvel::uctan
