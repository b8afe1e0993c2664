// The walk of "outlook_adres_defteri" on Linux: LOCALAPPDATA from the environment, the folders
// read with readdir, links never followed (an entry's type is that of the link itself).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "komut/outlook_adres_defteri/outlook.h"
#include "platform/hata_linux.h"
#include "platform/ortam.h"

namespace yorvel::komut {
namespace {

struct DizinKapat {
  void operator()(DIR* d) const { closedir(d); }
};

// The entries of one folder, in the order of the file system; nothing when it cannot be listed.
std::optional<std::vector<DizinGirdisi>> klasorOku(const std::string& yol) {
  std::unique_ptr<DIR, DizinKapat> d(opendir(yol.c_str()));
  if (!d) return std::nullopt;
  std::vector<DizinGirdisi> girdiler;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view ad = e->d_name;
    if (ad == "." || ad == "..") continue;
    DizinGirdisi g{yol + "/" + std::string(ad), std::string(ad), false};
    if (e->d_type == DT_DIR) {
      g.dizin = true;
    } else if (e->d_type == DT_UNKNOWN) {
      struct stat s {};
      if (fstatat(dirfd(d.get()), e->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) continue;  // unreadable
      g.dizin = S_ISDIR(s.st_mode);
    }
    girdiler.push_back(std::move(g));
  }
  return girdiler;
}

class LinuxOutlook final : public OutlookOkuyucu {
 public:
  std::optional<std::string> AramaKoku() override {
    const auto deger = platform::OrtamDegeri("LOCALAPPDATA");
    if (!deger || deger->empty()) return std::nullopt;
    return *deger + "/Microsoft/Outlook";
  }

  std::optional<std::vector<DizinGirdisi>> Listele(const std::string& klasor) override {
    return klasorOku(klasor);
  }

  Beklenen<std::chrono::system_clock::time_point> DegisimZamani(const std::string& yol) override {
    struct stat s {};
    if (lstat(yol.c_str(), &s) != 0) {
      return platform::SistemHatasi("komut: dosya bilgisi okunamadı", errno);
    }
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(s.st_mtim.tv_sec) + nanoseconds(s.st_mtim.tv_nsec)));
  }
};

}  // namespace

std::shared_ptr<OutlookOkuyucu> YerelOutlookOkuyucu() { return std::make_shared<LinuxOutlook>(); }

}  // namespace yorvel::komut
