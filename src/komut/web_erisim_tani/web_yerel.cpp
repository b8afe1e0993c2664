// The real reader of "web_erisim_tani": the system resolver on a worker, the platform's sockets and
// clock, and the TLS and browser readings of web_platform.h.
#include <utility>

#include "komut/arka_is.h"
#include "komut/web_erisim_tani/web.h"
#include "komut/web_erisim_tani/web_platform.h"

namespace yorvel::komut {
namespace {

class YerelWeb final : public WebServisi {
 public:
  Beklenen<std::vector<std::string>> Coz(const BaglamPtr& baglam, const std::string& host) override {
    // The host is captured by value, so the job handed to `arkadaBekle` does not hold a reference
    // to the caller's string.
    return arkadaBekle<std::vector<std::string>>(baglam, "ad çözümü", [host] { return platform::AdCoz(host); });
  }
  Beklenen<std::unique_ptr<TlsBaglantisi>> Baglan(const BaglamPtr& baglam, const std::string& adres,
                                                  std::uint16_t port, std::chrono::milliseconds sure) override {
    // A TCP failure is returned as the error of `Baglan` and no TLS object is built; otherwise the
    // socket is moved into `tlsBaglantisi`.
    auto soket = platform::TcpBaglan(baglam, adres, port, sure);
    if (!soket) return soket.hata();
    return tlsBaglantisi(std::move(*soket));
  }
  std::string YerelIP() override {
    // Asks which local address the route to `kRotaAdresi`/`kRotaPortu` would use; when that fails
    // the result is an empty string, not an error.
    auto ip = platform::RotaKaynagi(std::string(kRotaAdresi), kRotaPortu);
    return ip ? *ip : std::string();
  }
  TarayiciKimligi Tarayici() override { return tarayiciKimligi(); }
  std::string KayitMetni(bool yerelMakine, std::string_view anahtar, std::string_view ad) override {
    return kayitMetni(yerelMakine, anahtar, ad);
  }
  DuvarSaati::time_point Simdi() override { return DuvarSaati::now(); }
};

}  // namespace

// Builds a new, separate `YerelWeb` on each call.
std::shared_ptr<WebServisi> YerelWebServisi() { return std::make_shared<YerelWeb>(); }

}  // namespace yorvel::komut
