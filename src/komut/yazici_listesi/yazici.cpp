#include "komut/yazici_listesi/yazici.h"

#include <algorithm>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {

std::vector<std::string> yazicilariOku(const YaziciOkumasi& okuma) {
  // A list that cannot be read is reported like an empty one: the command has no other answer.
  if (!okuma.adlar) return {};
  std::vector<std::string> adlar;
  adlar.reserve(okuma.adlar->size());
  for (const auto& ad : *okuma.adlar) {
    if (!ad.empty()) adlar.push_back(Utf8Onar(ad));
  }
  // std::string compares its bytes as unsigned characters: upper case before lower case.
  std::sort(adlar.begin(), adlar.end());
  return adlar;
}

std::string varsayilanYazici(const YaziciOkumasi& okuma) {
  return okuma.varsayilan ? Utf8Onar(*okuma.varsayilan) : std::string();
}

protokol::Sonuc yaziciListesi(YaziciOkuyucu& okuyucu, const protokol::Komut& komut) {
  const auto okuma = okuyucu.Oku();
  const auto adlar = yazicilariOku(okuma);
  const auto varsayilan = varsayilanYazici(okuma);
  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar = {{"yazici_sayisi", static_cast<std::int64_t>(adlar.size())},
               {"varsayilan_var", !varsayilan.empty()}};
  if (adlar.empty()) {
    s.Ozet = "Kurulu yazıcı bulunamadı";
    return s;
  }
  std::string ozet = "Yazıcılar: ";
  for (std::size_t i = 0; i < adlar.size(); ++i) {
    if (i > 0) ozet += ", ";
    ozet += adlar[i];
    if (ozet.size() > 4 * kOzetSiniri) break;  // the rest would be cut anyway
  }
  if (!varsayilan.empty()) ozet += " · Varsayılan: " + varsayilan;
  s.Ozet = kisaltMetin(ozet);
  return s;
}

const KomutGirdisi yaziciListesiKomutu{&servisleIsle<YaziciOkuyucu, &yaziciListesi>,
                                       &servisKur<YaziciOkuyucu, &YerelYaziciOkuyucu>};

}  // namespace yorvel::komut
