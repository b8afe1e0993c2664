/*
 * Runs the relay as a child process on free ports with a data folder of its own, and reads its
 * ready line for the listening address and the CA file. The operator client is run against the
 * same data folder. Failures are recorded through gtest rather than thrown, so callers check for
 * empty results.
 */
#include "uctan/gelistirme_relayi.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

namespace yorvel::uctan {

GelistirmeRelayi::GelistirmeRelayi() {
  surec_ = std::make_unique<Cocuk>(
      std::vector<std::string>{VORI_RELAY_YOLU, "--veri", dizin_.Yol(), "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"},
      OrtamDegisikligi{});
  // The api address is matched but not kept.
  auto m = surec_->Bekle(std::regex(R"(hazir relay=(\S+) api=(\S+) ca=(\S+)\n)"), Akis::Cikti);
  if (!m) {
    ADD_FAILURE() << "relay hazır olmadı: " << surec_->Cikti() << surec_->HataCiktisi();
    return;
  }
  adres = (*m)[1];
  ca = (*m)[3];
}

GelistirmeRelayi::~GelistirmeRelayi() { EXPECT_EQ(Durdur(*surec_), 0) << surec_->HataCiktisi(); }

std::string GelistirmeRelayi::Operator(std::vector<std::string> arg) const {
  arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
  Cocuk op(arg, OrtamDegisikligi{});
  EXPECT_EQ(op.Bitir(), 0) << op.HataCiktisi();
  return op.Cikti();
}

std::unique_ptr<Cocuk> GelistirmeRelayi::OperatorBaslat(std::vector<std::string> arg) const {
  arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
  return std::make_unique<Cocuk>(arg, OrtamDegisikligi{});
}

std::string GelistirmeRelayi::Istek(const std::string& kod, const std::string& metin, const std::string& komutlar,
                                    int sure) const {
  const std::string cikti =
      Operator({"istek", kod, "--metin", metin, "--komutlar", komutlar, "--sure", std::to_string(sure)});
  std::smatch m;
  // The session identifier is the first word after "oturum" in the operator's output.
  if (!std::regex_search(cikti, m, std::regex(R"(oturum (\S+))"))) {
    ADD_FAILURE() << "istek gönderilemedi: " << cikti;
    return {};
  }
  return m[1].str();
}

std::string KodunuBekle(Cocuk& ajan, std::chrono::milliseconds sure) {
  // The code is printed as two groups of three digits, which are joined, so "123 456" gives
  // "123456".
  auto m = ajan.Bekle(std::regex(R"(Erişim kodu: (\d{3}) (\d{3})\n)"), Akis::Cikti, sure);
  EXPECT_TRUE(m.has_value()) << ajan.HataCiktisi();
  return m ? (*m)[1] + (*m)[2] : std::string();
}

int Durdur(Cocuk& s) {
  s.SinyalGonder(SIGTERM);
  return s.Bitir();
}

}  // namespace yorvel::uctan
