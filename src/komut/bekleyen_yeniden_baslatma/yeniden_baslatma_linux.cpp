// Raw probes of "bekleyen_yeniden_baslatma" on Linux: updates that need a restart leave
// /run/reboot-required (the Debian and Ubuntu convention). Linux has no component-servicing mark,
// no list of file operations deferred to the next start and no fast start-up.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma_linux.h"
#include "platform/hata_linux.h"

namespace yorvel::komut {
namespace {

class LinuxYenidenBaslatma final : public YenidenBaslatmaOkuyucu {
 public:
  explicit LinuxYenidenBaslatma(std::string kok) : isaret_(std::move(kok) + "/run/reboot-required") {}

  Beklenen<bool> GuncellemeIsareti() override {
    struct stat s {};
    if (stat(isaret_.c_str(), &s) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return platform::SistemHatasi("komut: yeniden başlatma işareti okunamadı", errno);
  }
  Beklenen<bool> BilesenIsareti() override { return false; }
  Beklenen<std::optional<DosyaDegisimleri>> DosyaDegisimi() override {
    return std::optional<DosyaDegisimleri>();
  }
  std::optional<std::uint32_t> HizliBaslatma() override { return 0; }  // none: off

 private:
  const std::string isaret_;
};

}  // namespace

std::shared_ptr<YenidenBaslatmaOkuyucu> LinuxYenidenBaslatmaOkuyucu(std::string kok) {
  return std::make_shared<LinuxYenidenBaslatma>(std::move(kok));
}

std::shared_ptr<YenidenBaslatmaOkuyucu> YerelYenidenBaslatmaOkuyucu() {
  return LinuxYenidenBaslatmaOkuyucu("");
}

}  // namespace yorvel::komut
