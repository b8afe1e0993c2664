// Arbitrary bytes as a relay frame. Whatever decodes must encode again, decode again to the same
// message and encode to the same bytes; the one-pass decoder and the envelope-then-record decoder
// must agree on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protokol/mesaj.h"

namespace {

[[noreturn]] void Dur(const char* neden, const std::string& ayrinti) {
  std::fprintf(stderr, "%s: %s\n", neden, ayrinti.c_str());
  std::abort();
}

std::string metin(const yorvel::Beklenen<yorvel::protokol::MesajPtr>& m) {
  return m ? std::string("(ok)") : m.hata().Metin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* veri, std::size_t boyut) {
  using namespace yorvel::protokol;
  const std::string_view girdi(reinterpret_cast<const char*>(veri), boyut);

  auto m = Coz(girdi);
  auto zarf = ZarfCoz(girdi);
  if (zarf) {
    if (zarf->Ham != girdi) Dur("Ham kopyası farklı", zarf->Tip);
    auto ikinci = zarf->Mesaj();
    if (metin(ikinci) != metin(m)) Dur("Coz ile ZarfCoz+Mesaj farklı", metin(m) + " / " + metin(ikinci));
    if (zarf->Ham != girdi) Dur("Mesaj Ham'ı değiştirdi", zarf->Tip);
  } else if (m || m.hata().Metin() != zarf.hata().Metin()) {
    Dur("zarf hatası farklı", zarf.hata().Metin() + " / " + metin(m));
  }
  if (!m) return 0;

  auto bir = Paketle(m->get());
  if (!bir) Dur("çözülen mesaj paketlenemedi", bir.hata().Metin());
  auto geri = Coz(*bir);
  if (!geri) Dur("paket geri çözülemedi", geri.hata().Metin() + " / " + *bir);
  if ((*geri)->MesajTipi() != (*m)->MesajTipi()) Dur("tip değişti", *bir);
  auto iki = Paketle(geri->get());
  if (!iki || *iki != *bir) Dur("ikinci paket farklı", *bir);
  return 0;
}
