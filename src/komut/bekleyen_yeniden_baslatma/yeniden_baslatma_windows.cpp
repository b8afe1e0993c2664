// Raw probes of "bekleyen_yeniden_baslatma" on Windows: keys and value sizes under
// HKEY_LOCAL_MACHINE in the 64-bit view, opened only to query values (contents not read).
#include <windows.h>

#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"
#include "platform/kayit_defteri_sorgu_windows.h"

namespace yorvel::komut {
namespace {

using platform::KayitGorunum;

constexpr char kGuncelleme[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr char kBilesen[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
constexpr char kOturumYoneticisi[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kGuc[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power";

// True when the key exists and false when the open reports it absent (an empty optional); the
// error is passed on when the key cannot be opened.
Beklenen<bool> wtYbAnahtarVar(const char* yol) {
  auto a = platform::KayitSorguIcinAc(HKEY_LOCAL_MACHINE, yol, KayitGorunum::Bit64);
  if (!a) return a.hata();
  return a->has_value();
}

class WindowsYenidenBaslatma final : public YenidenBaslatmaOkuyucu {
 public:
  Beklenen<bool> GuncellemeIsareti() override { return wtYbAnahtarVar(kGuncelleme); }
  Beklenen<bool> BilesenIsareti() override { return wtYbAnahtarVar(kBilesen); }

  Beklenen<std::optional<DosyaDegisimleri>> DosyaDegisimi() override {
    auto a = platform::KayitSorguIcinAc(HKEY_LOCAL_MACHINE, kOturumYoneticisi, KayitGorunum::Bit64);
    if (!a) return a.hata();
    // With no Session Manager key there are no file-operation lists to judge.
    if (!*a) return std::optional<DosyaDegisimleri>();
    const HKEY h = (*a)->Al();
    // Each size keeps its own result, so one unreadable value does not hide the other. The caller
    // treats a size above 4 bytes as pending work.
    return std::optional<DosyaDegisimleri>(
        DosyaDegisimleri{platform::KayitDegerBoyu(h, "PendingFileRenameOperations"),
                         platform::KayitDegerBoyu(h, "PendingFileRenameOperations2")});
  }

  std::optional<std::uint32_t> HizliBaslatma() override {
    auto a = platform::KayitSorguIcinAc(HKEY_LOCAL_MACHINE, kGuc, KayitGorunum::Bit64);
    // A failed open, a missing key and a missing value all give nothing, which the caller counts
    // as fast start-up being on.
    if (!a || !*a) return std::nullopt;
    const auto d = platform::KayitDegerOku((*a)->Al(), "HiberbootEnabled");
    if (!d || !*d) return std::nullopt;
    // The value is read as a DWORD and passed on without judgement; the caller compares it with 1.
    return (*d)->Dword();
  }
};

}  // namespace

std::shared_ptr<YenidenBaslatmaOkuyucu> YerelYenidenBaslatmaOkuyucu() {
  return std::make_shared<WindowsYenidenBaslatma>();
}

}  // namespace yorvel::komut
