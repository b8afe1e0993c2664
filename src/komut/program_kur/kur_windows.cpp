// The installation's readings on Windows: GetFileAttributesW for the package manager (it does not
// follow the execution alias, a reparse point), the main file opened the way a program would be
// (links followed) and asked for its type, and the platform's process runner.
#include <windows.h>

#include "komut/program_kur/kur.h"
#include "platform/metin_windows.h"
#include "platform/tutamak_windows.h"

namespace yorvel::komut {
namespace {

class WindowsKurulum final : public SurecliKurulumOkuyucu {
 public:
  char YolAyirici() override { return '\\'; }
  bool DosyaVar(const std::string& yol) override {
    // Opening without access rights follows every link and reaches the file itself.
    platform::DosyaTutamak d(CreateFileW(platform::Genis(yol).c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!d) return false;
    BY_HANDLE_FILE_INFORMATION bilgi{};
    if (!GetFileInformationByHandle(d.Al(), &bilgi)) return false;
    return (bilgi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && GetFileType(d.Al()) == FILE_TYPE_DISK;
  }
  bool YolVar(const std::string& yol) override {
    return GetFileAttributesW(platform::Genis(yol).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

}  // namespace

std::shared_ptr<KurulumOkuyucu> YerelKurulumOkuyucu() { return std::make_shared<WindowsKurulum>(); }

}  // namespace yorvel::komut
