// Raw readings of "disk_durumu" on Windows: the drive letters of GetLogicalDrives whose type is
// DRIVE_FIXED, their space from GetDiskFreeSpaceExW, the system drive from "SystemDrive".
#include <windows.h>

#include <string>

#include "komut/disk_durumu/disk.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"

namespace yorvel::komut {
namespace {

class WindowsDisk final : public DiskOkuyucu {
 public:
  std::vector<std::string> SabitSurucular() override {
    std::vector<std::string> suruculer;
    const DWORD harfler = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if ((harfler & (DWORD{1} << i)) == 0) continue;
      const wchar_t kok[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
      if (GetDriveTypeW(kok) != DRIVE_FIXED) continue;
      suruculer.push_back(std::string{static_cast<char>('A' + i), ':'});
    }
    return suruculer;
  }

  Beklenen<SurucuAlani> SurucuAlan(const std::string& surucu) override {
    ULARGE_INTEGER kullanilabilir{}, toplam{}, bos{};
    if (!GetDiskFreeSpaceExW(platform::Genis(surucu + "\\").c_str(), &kullanilabilir, &toplam, &bos)) {
      return platform::SistemHatasi("komut: sürücü alanı okunamadı", GetLastError());
    }
    return SurucuAlani{bos.QuadPart, toplam.QuadPart};
  }

  bool SistemSurucusu(const std::string& surucu) override {
    return SurucuSistemde(surucu, SistemSurucusuMetni(platform::OrtamDegeri(L"SystemDrive").value_or("")));
  }
};

}  // namespace

std::shared_ptr<DiskOkuyucu> YerelDiskOkuyucu() { return std::make_shared<WindowsDisk>(); }

}  // namespace yorvel::komut
