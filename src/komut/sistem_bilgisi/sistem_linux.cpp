// Raw readings of "sistem_bilgisi" on Linux: /etc/os-release and uname for the version, the boot
// clock for the time since start, statvfs of "/" for the system volume.
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "komut/sistem_bilgisi/sistem.h"
#include "platform/hata_linux.h"

namespace yorvel::komut {
namespace {

Hata sistemHatasi(std::string_view ne, int no) {
  return platform::SistemHatasi("komut: " + std::string(ne) + " okunamadı", no);
}

// Reads the whole file as bytes. A failed open or a stream error gives nothing, which lets Surum
// try the next path.
std::optional<std::string> dosyaOku(const char* yol) {
  std::ifstream f(yol, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream o;
  o << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return o.str();
}

class LinuxSistemOkuyucu final : public SistemOkuyucu {
 public:
  std::string Isletim() override { return "linux"; }

  Beklenen<std::string> Surum() override {
    std::string dagitim;
    // The first file that can be read decides, even when it has no PRETTY_NAME. The second path is
    // tried only when the first cannot be read.
    for (const char* yol : {"/etc/os-release", "/usr/lib/os-release"}) {
      if (const auto metin = dosyaOku(yol)) {
        dagitim = OsReleaseAdi(*metin).value_or("");
        break;
      }
    }
    utsname u{};
    const bool cekirdekVar = uname(&u) == 0;
    // This is reached only when uname failed and no distribution name was found, so errno is
    // uname's.
    if (dagitim.empty() && !cekirdekVar) return sistemHatasi("sürüm", errno);
    return LinuxSurumMetni(dagitim, cekirdekVar ? u.sysname : "", cekirdekVar ? u.release : "");
  }

  Beklenen<std::string> HostAdi() override {
    char ad[HOST_NAME_MAX + 1] = {};
    // One byte is held back so the zeroed buffer keeps a terminator even when the name is cut.
    if (gethostname(ad, sizeof ad - 1) != 0) return sistemHatasi("host adı", errno);
    return std::string(ad);
  }

  Beklenen<std::string> Kullanici() override {
    passwd kayit{};
    passwd* bulunan = nullptr;
    std::vector<char> tampon(16384);
    // getpwuid_r returns its error number directly. A missing account entry is a success that
    // leaves bulunan null.
    const int no = getpwuid_r(geteuid(), &kayit, tampon.data(), tampon.size(), &bulunan);
    if (no != 0) return sistemHatasi("kullanıcı", no);
    if (bulunan == nullptr || bulunan->pw_name == nullptr) {
      return Hata::Yeni("komut: kullanıcı okunamadı: hesap kaydı yok");
    }
    return std::string(bulunan->pw_name);
  }

  Beklenen<std::chrono::milliseconds> AcikKalma() override {
    timespec t{};
    if (clock_gettime(CLOCK_BOOTTIME, &t) != 0) return sistemHatasi("açık kalma süresi", errno);
    // CLOCK_BOOTTIME also counts time spent suspended.
    return std::chrono::milliseconds(std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000);
  }

  Beklenen<DiskAlani> SistemDiski() override {
    struct statvfs v {};
    if (statvfs("/", &v) != 0) return sistemHatasi("sistem diski", errno);
    // f_frsize is the unit of f_blocks and f_bfree, and f_bsize is used when it is 0. f_bfree
    // includes blocks reserved for root, which matches the whole-volume free bytes of DiskAlani.
    const std::uint64_t birim = v.f_frsize != 0 ? v.f_frsize : v.f_bsize;
    return DiskAlani{std::uint64_t{v.f_blocks} * birim, std::uint64_t{v.f_bfree} * birim};
  }
};

}  // namespace

std::shared_ptr<SistemOkuyucu> YerelSistemOkuyucu() {
  return std::make_shared<LinuxSistemOkuyucu>();
}

}  // namespace yorvel::komut
