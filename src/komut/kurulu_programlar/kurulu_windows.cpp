// Raw readings of "kurulu_programlar" on Windows: the sub-keys of the three uninstall keys. Each
// kept item opens its sub-key a second time for its version; nothing is kept between runs.
#include <windows.h>

#include <utility>

#include "komut/kurulu_programlar/kurulu.h"
#include "platform/kayit_defteri_hak_windows.h"

namespace yorvel::komut {
namespace {

struct wtProgramKaynagi {
  HKEY kok;
  const char* yol;
};
const wtProgramKaynagi kProgramKaynaklari[] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
};

// A value missing or of another type reads as empty text or as nothing.
std::string wtProgramMetin(HKEY a, const char* ad) {
  auto d = platform::KayitDegerOku(a, ad);
  if (!d || !*d) return {};
  return (*d)->Metin().value_or("");
}

std::optional<std::uint64_t> wtProgramSayi(HKEY a, const char* ad) {
  auto d = platform::KayitDegerOku(a, ad);
  if (!d || !*d) return std::nullopt;
  if (const auto v = (*d)->Dword()) return *v;
  return (*d)->Qword();
}

// The sub-key `ad` of a source, for reading values; nothing when it cannot be opened.
std::optional<platform::AnahtarTutamak> wtProgramAltAnahtar(const wtProgramKaynagi& k, const std::string& ad) {
  auto a = platform::KayitAcHak(k.kok, std::string(k.yol) + "\\" + ad, KEY_QUERY_VALUE);
  if (!a || !*a) return std::nullopt;
  return std::move(**a);
}

class WindowsKuruluOkuyucu final : public KuruluProgramOkuyucu {
 public:
  std::vector<ProgramAdayi> Adaylar() override {
    std::vector<ProgramAdayi> adaylar;
    for (int i = 0; i < static_cast<int>(std::size(kProgramKaynaklari)); ++i) {
      const auto& k = kProgramKaynaklari[i];
      auto kaynak = platform::KayitAcHak(k.kok, k.yol, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
      if (!kaynak || !*kaynak) continue;
      auto adlar = platform::KayitAltAnahtarlar((*kaynak)->Al());
      if (!adlar) continue;
      for (auto& ad : *adlar) {
        const auto alt = wtProgramAltAnahtar(k, ad);
        if (!alt) continue;
        ProgramAdayi a;
        a.ad = wtProgramMetin(alt->Al(), "DisplayName");
        a.gizli = UninstallGizli(wtProgramSayi(alt->Al(), "SystemComponent"),
                                 wtProgramMetin(alt->Al(), "ParentKeyName"));
        a.kaynak = i;
        a.konum = std::move(ad);
        adaylar.push_back(std::move(a));
      }
    }
    return adaylar;
  }

  std::vector<std::string> Surumler(const std::vector<ProgramAdayi>& tutulanlar) override {
    std::vector<std::string> surumler;
    for (const auto& a : tutulanlar) {
      if (a.kaynak < 0 || a.kaynak >= static_cast<int>(std::size(kProgramKaynaklari))) {
        surumler.emplace_back();
        continue;
      }
      const auto alt = wtProgramAltAnahtar(kProgramKaynaklari[a.kaynak], a.konum);
      surumler.push_back(alt ? wtProgramMetin(alt->Al(), "DisplayVersion") : std::string());
    }
    return surumler;
  }
};

}  // namespace

std::shared_ptr<KuruluProgramOkuyucu> YerelKuruluProgramOkuyucu() {
  return std::make_shared<WindowsKuruluOkuyucu>();
}

}  // namespace yorvel::komut
