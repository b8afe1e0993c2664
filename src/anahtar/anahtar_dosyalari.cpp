// The key store's file operations: the platform layer's, with the key store's limits.
#include "anahtar/anahtar_dosyalari.h"

#include "anahtar/gizli.h"

namespace yorvel::anahtar::ic {

namespace {

// Hands each operation to the platform layer with the key store's size cap and temporary-name
// scheme.
class PlatformDosyalari final : public Dosyalar {
 public:
  Hata DizinOlustur(const std::string& yol) override { return ozelDizinOlustur(yol); }

  Beklenen<Baytlar> Oku(const std::string& yol) override {
    // Caps the read at kEnBuyukDosya bytes and accepts a regular file only.
    auto metin = platform::DosyaOku(yol, {.enCok = kEnBuyukDosya, .yalnizDuzenli = true});
    if (!metin) return metin.hata();
    Baytlar veri(metin->begin(), metin->end());
    // The text copy also held the key bytes, so it is wiped once they are in the returned buffer.
    BellekSil(*metin);
    return veri;
  }

  Hata Degistir(const std::string& yol, BaytGorunum veri, platform::DegistirmeAdimi& adim) override {
    const std::string_view metin(reinterpret_cast<const char*>(veri.data()), veri.size());
    // The callback appends the whole buffer in one call; the platform replace fills adim with the
    // step a failure stopped at.
    return platform::DosyaDegistir(
        yol, kAnahtarDegistirme, [&](const platform::DosyayaEkle& ekle) { return ekle(metin); }, &adim);
  }

  Hata Sil(const std::string& yol) override { return platform::DosyaSil(yol); }
};

}  // namespace

const Hata& ErrDosyaYok() { return platform::ErrDosyaYok(); }

std::shared_ptr<Dosyalar> YerelDosyalar() { return std::make_shared<PlatformDosyalari>(); }

}  // namespace yorvel::anahtar::ic
