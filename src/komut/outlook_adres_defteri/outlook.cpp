/*
 * Answers whether the classic Outlook client keeps an offline address book, and how old it is. It
 * walks every folder below the Outlook folder of LOCALAPPDATA with an explicit stack, in lexical
 * order. A folder named "Offline Address Books" or any file ending in ".oab" (compared
 * case-insensitively) marks the book as found. Each such file's modification time competes for the
 * newest, and the newest one's age becomes whole days.
 */
#include "komut/outlook_adres_defteri/outlook.h"

#include <algorithm>
#include <string_view>

#include "komut/sonuc.h"

namespace yorvel::komut {
namespace {

// Folds only ASCII letters; other bytes are compared as they are.
char kucukHarf(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool esitHarfSiz(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kucukHarf(a[i]) != kucukHarf(b[i])) return false;
  }
  return true;
}

bool adresDefteriDosyasi(std::string_view ad) {
  // A name that is exactly ".oab" also matches.
  return ad.size() >= 4 && esitHarfSiz(ad.substr(ad.size() - 4), ".oab");
}

// The entries of a folder in the order the walk visits them (last one first).
std::optional<std::vector<DizinGirdisi>> ziyaretSirasi(OutlookOkuyucu& okuyucu, const std::string& klasor) {
  auto girdiler = okuyucu.Listele(klasor);
  if (girdiler) {
    // Sorted descending so that popping from the back visits names in ascending order.
    std::sort(girdiler->begin(), girdiler->end(),
              [](const DizinGirdisi& a, const DizinGirdisi& b) { return a.ad > b.ad; });
  }
  return girdiler;
}

}  // namespace

void klasorGez(OutlookOkuyucu& okuyucu, const std::string& kok,
               const std::function<void(const DizinGirdisi&)>& ziyaret) {
  // A stack of its own: no depth limit, no deep recursion.
  std::vector<std::vector<DizinGirdisi>> yigin;
  if (auto ilk = ziyaretSirasi(okuyucu, kok)) yigin.push_back(std::move(*ilk));
  while (!yigin.empty()) {
    if (yigin.back().empty()) {
      yigin.pop_back();
      continue;
    }
    // Taken out before pop_back, since a reference to the last element would dangle.
    const DizinGirdisi g = std::move(yigin.back().back());
    yigin.back().pop_back();
    ziyaret(g);
    if (!g.dizin) continue;
    // A folder that cannot be listed is skipped, but the walk goes on.
    if (auto alt = ziyaretSirasi(okuyucu, g.yol)) yigin.push_back(std::move(*alt));
  }
}

protokol::Sonuc outlookAdresDefteri(OutlookOkuyucu& okuyucu, const Saat& saat, const protokol::Komut& komut) {
  const auto kok = okuyucu.AramaKoku();
  if (!kok) return hataliSonuc(komut, "desteklenmiyor");

  bool bulundu = false;
  std::optional<std::chrono::system_clock::time_point> enYeni;
  klasorGez(okuyucu, *kok, [&](const DizinGirdisi& g) {
    if (g.dizin) {
      // The folder alone counts as found, even if it holds no ".oab" file.
      if (esitHarfSiz(g.ad, "Offline Address Books")) bulundu = true;
      return;
    }
    if (!adresDefteriDosyasi(g.ad)) return;
    bulundu = true;
    // A file whose time cannot be read still counts as found; it just gives no age.
    const auto zaman = okuyucu.DegisimZamani(g.yol);
    if (zaman && (!enYeni || *zaman > *enYeni)) enYeni = *zaman;
  });

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["oab_var"] = bulundu;
  if (bulundu && enYeni) {
    // Whole days, truncated; a time in the future (clock skew) is today.
    const auto gecen = saat.DuvarSimdi() - *enYeni;
    // Truncated: 47 hours gives 1 day.
    const auto gun = std::chrono::duration_cast<std::chrono::hours>(gecen).count() / 24;
    s.Alanlar["son_guncelleme_gun"] = static_cast<std::int64_t>(gun < 0 ? 0 : gun);
    s.Ozet = "Çevrimdışı adres defteri bulundu";
  } else if (bulundu) {
    s.Ozet = "Çevrimdışı adres defteri dizini bulundu";
  } else {
    s.Ozet = "Çevrimdışı adres defteri bulunamadı";
  }
  return s;
}

const KomutGirdisi outlookAdresDefteriKomutu{&servisleIsle<OutlookOkuyucu, &outlookAdresDefteri>,
                                             &servisKur<OutlookOkuyucu, &YerelOutlookOkuyucu>};

}  // namespace yorvel::komut
