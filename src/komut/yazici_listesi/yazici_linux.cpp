// The printers of "yazici_listesi" on Linux: the CUPS destinations of cupsGetDests2 (the
// scheduler's local queues and the network printers it knows, with the user's lpoptions
// instances as "queue/instance"), libcups loaded on first use. Without libcups, or without a
// scheduler to ask, the list is empty and there is no default.
#include "komut/yazici_listesi/yazici.h"

#include <string>

#include "platform/kitaplik_linux.h"

namespace yorvel::komut {
namespace {

// The public layout of libcups' cups_option_t and cups_dest_t.
struct CupsSecenek {
  char* ad;
  char* deger;
};
struct CupsHedef {
  char* ad;
  char* ornek;  // instance; null for the queue itself
  int varsayilan;
  int secenekSayisi;
  CupsSecenek* secenekler;
};

using CupsGetDests2Fn = int (*)(void* http, CupsHedef** hedefler);
using CupsFreeDestsFn = void (*)(int sayi, CupsHedef* hedefler);

struct CupsIslevleri {
  CupsGetDests2Fn hedefler = nullptr;
  CupsFreeDestsFn birak = nullptr;
};

const Beklenen<CupsIslevleri>& cups() {
  static const Beklenen<CupsIslevleri> islevler = []() -> Beklenen<CupsIslevleri> {
    auto k = platform::KitaplikYukle({"libcups.so.2"});
    if (!k) return k.hata();
    auto hedefler = platform::KitaplikIslevi<CupsGetDests2Fn>(*k, "cupsGetDests2");
    if (!hedefler) return hedefler.hata();
    auto birak = platform::KitaplikIslevi<CupsFreeDestsFn>(*k, "cupsFreeDests");
    if (!birak) return birak.hata();
    return CupsIslevleri{*hedefler, *birak};
  }();
  return islevler;
}

std::string hedefAdi(const CupsHedef& h) {
  std::string ad = h.ad != nullptr ? h.ad : "";
  if (h.ornek != nullptr && *h.ornek != '\0' && !ad.empty()) ad += std::string("/") + h.ornek;
  return ad;
}

class LinuxYaziciOkuyucu final : public YaziciOkuyucu {
 public:
  YaziciOkumasi Oku() override {
    const auto& c = cups();
    if (!c) return {};  // no printing system on this machine: no printers
    CupsHedef* hedefler = nullptr;
    // CUPS_HTTP_DEFAULT (null): the scheduler of the user's configuration.
    const int sayi = c->hedefler(nullptr, &hedefler);
    YaziciOkumasi okuma;
    std::vector<std::string> adlar;
    std::string varsayilan;
    for (int i = 0; i < sayi && hedefler != nullptr; ++i) {
      adlar.push_back(hedefAdi(hedefler[i]));
      if (hedefler[i].varsayilan != 0 && varsayilan.empty()) varsayilan = adlar.back();
    }
    if (hedefler != nullptr) c->birak(sayi, hedefler);
    okuma.adlar = std::move(adlar);
    okuma.varsayilan = std::move(varsayilan);
    return okuma;
  }
};

}  // namespace

std::shared_ptr<YaziciOkuyucu> YerelYaziciOkuyucu() { return std::make_shared<LinuxYaziciOkuyucu>(); }

}  // namespace yorvel::komut
