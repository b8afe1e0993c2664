/*
 * Builds the single "kurulu_programlar" record. Candidates from the reader are filtered and
 * de-duplicated by trimmed name, the reader is asked once for the versions of those kept, and the
 * summary lists at most kListelenenProgram of them.
 */
#include "komut/kurulu_programlar/kurulu.h"

#include <map>
#include <utility>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

// A name or version as shown: valid UTF-8, control characters as blanks (a record with them
// would not be sent).
std::string gosterim(std::string_view s) {
  // Control characters are all below 0x80, so the byte loop never touches a multi-byte UTF-8
  // sequence.
  std::string g = Utf8Onar(s);
  for (char& c : g) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return g;
}

}  // namespace

bool UninstallGizli(std::optional<std::uint64_t> sistemBileseni, std::string_view ustAnahtarAdi) {
  // Only exactly 1 hides the entry; a missing value or 0 does not.
  return sistemBileseni == 1u || !ustAnahtarAdi.empty();
}

bool MasaustuGizli(const std::optional<xdg::MasaustuGirdisi>& girdi) {
  // A file that could not be parsed counts as hidden.
  return !girdi || girdi->tur != "Application" || girdi->gosterme || girdi->gizli;
}

protokol::Sonuc kuruluProgramlar(KuruluProgramOkuyucu& okuyucu, const protokol::Komut& komut) {
  // Name → version; the first item of a name wins. Byte order, as std::string compares.
  std::map<std::string, std::string> tablo;
  std::vector<ProgramAdayi> tutulanlar;
  std::vector<std::string> adlar;
  for (auto& a : okuyucu.Adaylar()) {
    if (a.gizli) continue;
    std::string ad(Kirp(a.ad));
    // A duplicate name after trimming loses to the first one, and its version slot starts empty.
    if (ad.empty() || !tablo.emplace(ad, std::string()).second) continue;
    adlar.push_back(std::move(ad));
    tutulanlar.push_back(std::move(a));
  }
  if (!tutulanlar.empty()) {
    const auto surumler = okuyucu.Surumler(tutulanlar);
    // `adlar` and `tutulanlar` share indexes. If the version list is short, the remaining versions
    // stay empty.
    for (std::size_t i = 0; i < adlar.size() && i < surumler.size(); ++i) {
      tablo[adlar[i]] = std::string(Kirp(surumler[i]));
    }
  }

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["program_sayisi"] = static_cast<std::int64_t>(tablo.size());
  std::string liste;
  std::size_t sira = 0;
  for (const auto& [ad, surum] : tablo) {
    // Ten names list eight, then " …". Exactly eight end the loop with no ellipsis.
    if (sira == kListelenenProgram) {
      liste += " …";
      break;
    }
    if (sira++ > 0) liste += ", ";
    liste += gosterim(ad);
    if (!surum.empty()) liste += " " + gosterim(surum);
  }
  if (tablo.empty()) liste = "kurulu program bulunamadı";
  s.Ozet = kisaltMetin("Kurulu program sayısı: " + std::to_string(tablo.size()) + " — " + liste);
  return s;
}

const KomutGirdisi kuruluProgramlarKomutu{&servisleIsle<KuruluProgramOkuyucu, &kuruluProgramlar>,
                                          &servisKur<KuruluProgramOkuyucu, &YerelKuruluProgramOkuyucu>};

}  // namespace yorvel::komut
