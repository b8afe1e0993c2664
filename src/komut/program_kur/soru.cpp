/*
 * Builds the text of the install confirmation: the "paket" key is looked up in the catalogue for a
 * display name, which then fills a fixed question.
 */
#include "komut/program_kur/soru.h"

#include "protokol/katalog.h"

namespace yorvel::komut {

std::string programKurKonusu(const protokol::Harita& parametreler) {
  auto it = parametreler.find("paket");
  if (it != parametreler.end()) {
    if (const std::string* anahtar = it->second.Metin()) {
      auto paket = protokol::PaketBul(*anahtar);
      // A missing or non-text "paket", a key the catalogue does not know, or a catalogue entry
      // with an empty name all fall back to "Program".
      if (paket && !paket->Ad.empty()) return paket->Ad;
    }
  }
  return "Program";
}

std::string programKurSorusu(const std::string& ad) {
  return "Vori destek isteği\n\n" + ad +
         " programı bilgisayarınıza kurulacak (Velnor onaylı katalogdan, sizin hesabınıza).\n\n"
         "Kurulumu onaylıyor musunuz?";
}

}  // namespace yorvel::komut
