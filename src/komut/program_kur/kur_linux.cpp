// The installation's readings on Linux: the same LOCALAPPDATA layout with '/' between the parts,
// lstat for the package manager and stat for the main file, and the platform's process runner.
#include <sys/stat.h>

#include "komut/program_kur/kur.h"

namespace yorvel::komut {
namespace {

class LinuxKurulum final : public SurecliKurulumOkuyucu {
 public:
  char YolAyirici() override { return '/'; }
  bool DosyaVar(const std::string& yol) override {
    struct stat st {};
    return ::stat(yol.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  bool YolVar(const std::string& yol) override {
    struct stat st {};
    return ::lstat(yol.c_str(), &st) == 0;
  }
};

}  // namespace

std::shared_ptr<KurulumOkuyucu> YerelKurulumOkuyucu() { return std::make_shared<LinuxKurulum>(); }

}  // namespace yorvel::komut
