/*
 * Runs the "ag_tani" check: the AgServisi found among the executor's services resolves the target
 * name, the network policy picks one permitted address, and one timed TCP attempt is made to that
 * address. The record is Ok even when resolution or the connection fails, and dns_ok, tcp_ok and
 * sure_ms show how far it got. Only a missing service or a refused target gives a failed record.
 */
#include "komut/ag_tani/ag.h"

#include <utility>

#include "komut/arka_is.h"
#include "komut/sonuc.h"
#include "platform/soket.h"
#include "protokol/katalog.h"

namespace yorvel::komut {
namespace {

// The system resolver on a worker (it cannot be cancelled), and the platform's connection attempt.
class YerelAg final : public AgServisi {
 public:
  Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) override {
    return arkadaBekle<std::vector<std::string>>(baglam, "ad çözümü",
                                                 [host] { return platform::AdCoz(host); });
  }
  Hata Baglan(const BaglamPtr& baglam, const std::string& adres, std::uint16_t port,
              std::chrono::milliseconds sure) override {
    auto soket = platform::TcpBaglan(baglam, adres, port, sure);
    return soket ? Hata() : soket.hata();  // closed at once, nothing sent
  }
};

}  // namespace

std::shared_ptr<AgServisi> YerelAgServisi() { return std::make_shared<YerelAg>(); }

protokol::Sonuc agTani(Yurutucu& yurutucu, const BaglamPtr& baglam, const protokol::Komut& komut) {
  const auto ag = yurutucu.servisler().Al<AgServisi>();
  if (!ag) return hataliSonuc(komut, "desteklenmiyor");

  const auto bul = komut.Parametreler.find("hedef");
  // An absent or non-text "hedef" becomes "", which is passed to the resolver as it is.
  const std::string hedef =
      bul != komut.Parametreler.end() && bul->second.Metin() ? *bul->second.Metin() : "";
  const auto port = static_cast<std::uint16_t>(protokol::AgTaniPort(komut.Parametreler));

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["dns_ok"] = false;
  s.Alanlar["tcp_ok"] = false;
  s.Alanlar["sure_ms"] = 0;

  const auto adresler = ag->Coz(baglam, hedef);
  // A look-up that succeeds but returns no address counts as a failed look-up.
  if (!adresler || adresler->empty()) {
    s.Ozet = "DNS çözümü başarısız";
    return s;
  }
  s.Alanlar["dns_ok"] = true;
  // An empty answer means that no resolved address passes the policy's filter, so no connection is
  // attempted.
  const std::string ip = yurutucu.agPolitikasi().IzinliIP(*adresler);
  if (ip.empty()) return hataliSonuc(komut, "hedef_yasak");

  const Saat& saat = KomutSaati(baglam);
  const auto bas = saat.Simdi();
  const Hata hata = ag->Baglan(baglam, ip, port, kBaglantiSuresi);
  const auto gecen = std::chrono::duration_cast<std::chrono::milliseconds>(saat.Simdi() - bas).count();
  // If the command clock steps backwards, the time is recorded as 0 ms rather than a negative
  // number.
  const std::int64_t sureMs = gecen < 0 ? 0 : static_cast<std::int64_t>(gecen);
  s.Alanlar["sure_ms"] = sureMs;
  const std::string portMetni = std::to_string(port);
  if (hata) {
    s.Ozet = "DNS çözüldü, " + portMetni + " portu kapalı ya da erişilemiyor";
    return s;
  }
  s.Alanlar["tcp_ok"] = true;
  s.Ozet = "DNS çözüldü, " + portMetni + " portu açık (" + std::to_string(sureMs) + " ms)";
  return s;
}

namespace {

std::vector<protokol::Sonuc> agTaniIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k) {
  return {agTani(y, b, k)};
}

}  // namespace

// Registered with no second confirmation and with the network quota on, so every run uses up one
// of the session's network runs before the handler starts.
const KomutGirdisi agTaniKomutu{&agTaniIsle, &servisKur<AgServisi, &YerelAgServisi>, nullptr, true};

}  // namespace yorvel::komut
