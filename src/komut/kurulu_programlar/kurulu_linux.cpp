// Raw readings of "kurulu_programlar" on Linux: the desktop entries of the applications folders
// (the first file of a desktop-file ID wins) stand for the uninstall entries; a version is that of
// the Debian package whose file list holds the entry's path.
//
// Versions cost one pass over the package lists: each info/*.list is read whole, but only the few
// that contain "/applications/" are split into lines, and the pass stops once every wanted path is
// found; then the status file gives the versions of the packages found. That pass is what costs
// the time (tens of ms on a full desktop), so its answer (path → version, for the paths asked) is
// kept until the package database changes: any install, removal or upgrade changes the
// modification time of the info folder and of the status file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <mutex>
#include <utility>

#include "komut/kurulu_programlar/dpkg.h"
#include "komut/kurulu_programlar/kurulu_linux.h"
#include "komut/yardimci/xdg/xdg_linux.h"
#include "platform/fd_linux.h"

namespace yorvel::komut {
namespace {

// Every path wanted lies in an applications folder.
constexpr std::string_view kListeSuzgeci = "/applications/";
// Largest list or status file read (a status file of a full desktop is a few MiB).
constexpr std::size_t kDpkgDosyaSiniri = 64u << 20;

// The whole file `ad` of the folder `klasor` into `metin` (reused between files).
bool butunOku(int klasor, const char* ad, std::string& metin) {
  const platform::Fd fd(openat(klasor, ad, O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  metin.clear();
  std::size_t dolu = 0;
  while (true) {
    if (metin.size() - dolu < 65536) metin.resize(dolu + 65536);
    const ssize_t n = read(fd.Al(), metin.data() + dolu, metin.size() - dolu);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    dolu += static_cast<std::size_t>(n);
    if (dolu > kDpkgDosyaSiniri) return false;
  }
  metin.resize(dolu);
  return true;
}

// Path → package for the wanted paths that a package ships.
std::map<std::string, std::string> paketleriBul(const std::string& dpkg, const std::set<std::string, std::less<>>& aranan) {
  std::map<std::string, std::string> bulunan;
  platform::Fd fd(open((dpkg + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return bulunan;
  DIR* d = fdopendir(fd.Al());
  if (d == nullptr) return bulunan;
  fd.Birak();  // closedir closes it
  std::string metin;
  while (const dirent* g = readdir(d)) {
    const auto paket = dpkg::ListePaketi(g->d_name);
    if (paket.empty() || !butunOku(dirfd(d), g->d_name, metin)) continue;
    dpkg::ListedeAra(metin, paket, kListeSuzgeci, aranan, bulunan);
    if (bulunan.size() == aranan.size()) break;
  }
  closedir(d);
  return bulunan;
}

class LinuxKuruluOkuyucu final : public KuruluProgramOkuyucu {
 public:
  LinuxKuruluOkuyucu(xdg::OrtamOkuyucu ortam, std::string dpkg) : ortam_(std::move(ortam)), dpkg_(std::move(dpkg)) {}

  std::vector<ProgramAdayi> Adaylar() override {
    const auto k = xdg::KlasorleriOku(ortam_);
    std::vector<ProgramAdayi> adaylar;
    for (auto& dosya : xdg::MasaustuDosyalari(xdg::VeriAltKlasorleri(k, "applications"), true).dosyalar) {
      const auto metin = xdg::DosyaMetni(dosya.yol);
      if (!metin || !*metin) continue;
      const auto girdi = xdg::MasaustuGirdisiCoz(**metin);
      ProgramAdayi a;
      if (girdi) a.ad = girdi->ad;
      a.gizli = MasaustuGizli(girdi);
      a.konum = std::move(dosya.yol);
      adaylar.push_back(std::move(a));
    }
    return adaylar;
  }

  std::vector<std::string> Surumler(const std::vector<ProgramAdayi>& tutulanlar) override {
    std::set<std::string, std::less<>> aranan;
    for (const auto& a : tutulanlar) aranan.insert(a.konum);
    const auto damga = veritabaniDamgasi();
    std::map<std::string, std::string> yolSurumu;
    bool bulundu = false;
    if (damga) {
      std::lock_guard k(kilit_);
      if (damga_ == damga && std::includes(bakilan_.begin(), bakilan_.end(), aranan.begin(), aranan.end())) {
        yolSurumu = yolSurumu_;
        bulundu = true;
      }
    }
    if (!bulundu) {
      yolSurumu = surumleriBul(aranan);
      if (damga) {
        std::lock_guard k(kilit_);
        damga_ = damga;
        bakilan_ = std::move(aranan);
        yolSurumu_ = yolSurumu;
      }
    }
    std::vector<std::string> surumler(tutulanlar.size());
    for (std::size_t i = 0; i < tutulanlar.size(); ++i) {
      const auto s = yolSurumu.find(tutulanlar[i].konum);
      if (s != yolSurumu.end()) surumler[i] = s->second;
    }
    return surumler;
  }

 private:
  // The modification times of the info folder and of the status file, and the status file's inode
  // and size (dpkg replaces it by renaming); nothing when either is missing.
  using Damga = std::array<std::int64_t, 6>;
  std::optional<Damga> veritabaniDamgasi() const {
    struct stat bilgi {}, durum {};
    if (stat((dpkg_ + "/info").c_str(), &bilgi) != 0 || stat((dpkg_ + "/status").c_str(), &durum) != 0) {
      return std::nullopt;
    }
    return Damga{bilgi.st_mtim.tv_sec, bilgi.st_mtim.tv_nsec, durum.st_mtim.tv_sec, durum.st_mtim.tv_nsec,
                 static_cast<std::int64_t>(durum.st_ino), static_cast<std::int64_t>(durum.st_size)};
  }

  // Path → version for the wanted paths that an installed package ships.
  std::map<std::string, std::string> surumleriBul(const std::set<std::string, std::less<>>& aranan) const {
    std::map<std::string, std::string> yolSurumu;
    const auto paketler = paketleriBul(dpkg_, aranan);
    if (paketler.empty()) return yolSurumu;
    std::set<std::string, std::less<>> adlar;
    for (const auto& [yol, paket] : paketler) adlar.insert(paket);
    std::string durum;
    const platform::Fd klasor(open(dpkg_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!klasor || !butunOku(klasor.Al(), "status", durum)) return yolSurumu;
    const auto paketSurumu = dpkg::DurumSurumleri(durum, adlar);
    for (const auto& [yol, paket] : paketler) {
      const auto s = paketSurumu.find(paket);
      if (s != paketSurumu.end()) yolSurumu.emplace(yol, s->second);
    }
    return yolSurumu;
  }

  // The last pass, while the database keeps its stamp; guarded by kilit_ (held only to copy).
  std::mutex kilit_;
  std::optional<Damga> damga_;
  std::set<std::string, std::less<>> bakilan_;
  std::map<std::string, std::string> yolSurumu_;

  xdg::OrtamOkuyucu ortam_;
  std::string dpkg_;
};

}  // namespace

std::shared_ptr<KuruluProgramOkuyucu> LinuxKuruluProgramOkuyucu(xdg::OrtamOkuyucu ortam, std::string dpkgKlasoru) {
  return std::make_shared<LinuxKuruluOkuyucu>(std::move(ortam), std::move(dpkgKlasoru));
}

std::shared_ptr<KuruluProgramOkuyucu> YerelKuruluProgramOkuyucu() {
  return LinuxKuruluProgramOkuyucu(xdg::SurecOrtami, "/var/lib/dpkg");
}

}  // namespace yorvel::komut
