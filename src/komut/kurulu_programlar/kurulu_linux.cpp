// Raw readings of "kurulu_programlar" on Linux: the desktop entries of the applications folders
// (the first file of a desktop-file ID wins) stand for the uninstall entries; a version is that of
// the Debian package whose file list holds the entry's path.
//
// Versions cost one pass over the package lists per run, and only when something is listed: each
// info/*.list is read whole, but only the few that contain "/applications/" are split into lines,
// and the pass stops once every wanted path is found; then the status file gives the versions of
// the packages found. Nothing is kept between runs.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "komut/kurulu_programlar/dpkg.h"
#include "komut/kurulu_programlar/kurulu_linux.h"
#include "komut/xdg/xdg_linux.h"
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
    std::vector<std::string> surumler(tutulanlar.size());
    std::set<std::string, std::less<>> aranan;
    for (const auto& a : tutulanlar) aranan.insert(a.konum);
    const auto paketler = paketleriBul(dpkg_, aranan);
    if (paketler.empty()) return surumler;
    std::set<std::string, std::less<>> adlar;
    for (const auto& [yol, paket] : paketler) adlar.insert(paket);
    std::string durum;
    const platform::Fd klasor(open(dpkg_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!klasor || !butunOku(klasor.Al(), "status", durum)) return surumler;
    const auto paketSurumu = dpkg::DurumSurumleri(durum, adlar);
    for (std::size_t i = 0; i < tutulanlar.size(); ++i) {
      const auto p = paketler.find(tutulanlar[i].konum);
      if (p == paketler.end()) continue;
      const auto s = paketSurumu.find(p->second);
      if (s != paketSurumu.end()) surumler[i] = s->second;
    }
    return surumler;
  }

 private:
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
