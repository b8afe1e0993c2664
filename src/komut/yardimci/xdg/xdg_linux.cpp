/*
 * Supplies the disk side of xdg.cpp on Linux. `DosyaMetni` reads a whole regular file up to
 * `kDosyaSiniri`. `tara` walks one applications folder tree and collects desktop-file IDs, and
 * `MasaustuDosyalari` merges several trees with the first ID winning. `MimeVarsayilanUygulama`
 * passes these as the callbacks of `MimeVarsayilani`, and it scans the installed IDs only when the
 * first check is needed.
 */
#include "komut/yardimci/xdg/xdg_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "platform/fd_linux.h"
#include "platform/hata_linux.h"

namespace yorvel::komut::xdg {
namespace {

Hata dosyaHatasi(const std::string& yol, int no) {
  return platform::SistemHatasi("komut: " + yol + " okunamadı", no);
}

// The top folder is depth 0 and sub-folders are entered while the depth is below 8, so files down
// to eight levels below the top are found.
constexpr int kEnDerin = 8;  // sub-folder depth of an applications folder

// Calls `closedir` on every return path once `fdopendir` has succeeded.
struct Dizin {
  DIR* d;
  ~Dizin() { closedir(d); }
};

// Adds the desktop files below `klasor` (`onek` is their path below the top folder) to `bulunan`.
bool tara(const std::string& klasor, const std::string& onek, bool altlar, int derinlik,
          std::map<std::string, std::string>& bulunan) {
  // `O_DIRECTORY` makes a non-folder fail to open; the caller then counts the folder as not
  // listed.
  platform::Fd fd(open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return false;
  DIR* d = fdopendir(fd.Al());
  if (d == nullptr) return false;
  fd.Birak();  // closedir closes it
  Dizin sahip{d};
  const int dfd = dirfd(d);
  // Sub-folders are entered only after the listing loop ends, so each folder's own files are added
  // before any file from its sub-folders.
  std::vector<std::string> alt;
  while (const dirent* g = readdir(d)) {
    const std::string ad = g->d_name;
    if (ad == "." || ad == "..") continue;
    unsigned char tur = g->d_type;
    struct stat st {};
    // Some file systems leave `d_type` unknown. The entry is then checked without following links,
    // and an entry that has vanished is skipped.
    if (tur == DT_UNKNOWN) {
      if (fstatat(dfd, ad.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // Other kinds of entry, such as FIFOs or sockets, stay unknown and are ignored below.
      tur = S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (tur == DT_LNK) {
      // A link to a file counts as the file; links to folders are not entered.
      if (fstatat(dfd, ad.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      tur = DT_REG;
    }
    if (tur == DT_DIR) {
      if (altlar && derinlik < kEnDerin) alt.push_back(ad);
    } else if (tur == DT_REG && ad.size() > 8 && ad.compare(ad.size() - 8, 8, ".desktop") == 0) {
      // `emplace` keeps the first file found for an ID. A top-level "kde-x.desktop" therefore wins
      // over "kde/x.desktop", because sub-folders are scanned later.
      bulunan.emplace(MasaustuKimligi(onek + ad), klasor + "/" + ad);
    }
  }
  // A sub-folder that cannot be opened is skipped; its result is not checked.
  for (const auto& a : alt) tara(klasor + "/" + a, onek + a + "/", altlar, derinlik + 1, bulunan);
  return true;
}

}  // namespace

Beklenen<std::optional<std::string>> DosyaMetni(const std::string& yol) {
  // Not blocking on the open: a FIFO or a device in place of the file would hold the command for
  // ever. Only a regular file is read.
  const platform::Fd fd(open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    // Only ENOENT means "absent". Any other open failure, such as EACCES or ENOTDIR, is an error.
    if (errno == ENOENT) return std::optional<std::string>();
    return dosyaHatasi(yol, errno);
  }
  struct stat st {};
  // The check runs on the descriptor already opened, so it inspects the object that will actually
  // be read.
  if (fstat(fd.Al(), &st) != 0) return dosyaHatasi(yol, errno);
  if (!S_ISREG(st.st_mode)) return dosyaHatasi(yol, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  std::string metin;
  char tampon[16384];
  while (true) {
    const ssize_t n = read(fd.Al(), tampon, sizeof tampon);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      return dosyaHatasi(yol, errno);
    }
    if (n == 0) break;
    // The check runs before appending, so the text never grows past `kDosyaSiniri`. A file of
    // exactly that size is accepted.
    if (metin.size() + static_cast<std::size_t>(n) > kDosyaSiniri) return dosyaHatasi(yol, EFBIG);
    metin.append(tampon, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(metin));
}

MasaustuTaramasi MasaustuDosyalari(const std::vector<std::string>& klasorler, bool altlar) {
  MasaustuTaramasi t;
  // `gorulen` spans all folders, so an ID found in an earlier folder of the list hides the same ID
  // in later ones.
  std::set<std::string, std::less<>> gorulen;
  for (const auto& klasor : klasorler) {
    std::map<std::string, std::string> bulunan;  // in byte order of the ID
    // A folder that cannot be listed adds no files and is not counted in `okunanKlasor`.
    if (!tara(klasor, "", altlar, 0, bulunan)) continue;
    ++t.okunanKlasor;
    for (auto& [kimlik, yol] : bulunan) {
      if (gorulen.insert(kimlik).second) t.dosyalar.push_back({kimlik, std::move(yol)});
    }
  }
  return t;
}

Beklenen<std::optional<std::string>> MimeVarsayilanUygulama(std::string_view mime, const OrtamOkuyucu& ortam) {
  const Klasorler k = KlasorleriOku(ortam);
  std::optional<std::map<std::string, std::string, std::less<>>> kurulular;  // ID → file, on first need
  auto kurulu = [&](const std::string& kimlik) {
    // The scan runs only if `MimeVarsayilani` actually checks an ID, and it is built once per call
    // and then reused.
    if (!kurulular) {
      kurulular.emplace();
      for (auto& d : MasaustuDosyalari(VeriAltKlasorleri(k, "applications"), true).dosyalar) {
        kurulular->emplace(std::move(d.kimlik), std::move(d.yol));
      }
    }
    const auto it = kurulular->find(kimlik);
    if (it == kurulular->end()) return false;
    // The file is read again on each check. A file that is unreadable, missing or has no [Desktop
    // Entry] group counts as not installed, never as an error.
    const auto metin = DosyaMetni(it->second);
    if (!metin || !*metin) return false;
    const auto girdi = MasaustuGirdisiCoz(**metin);
    return girdi && !girdi->gizli;
  };
  // An unset XDG_CURRENT_DESKTOP becomes an empty list, so only the plain "mimeapps.list" names
  // are searched.
  return MimeVarsayilani(k, ortam("XDG_CURRENT_DESKTOP").value_or(""), mime, &DosyaMetni, kurulu);
}

}  // namespace yorvel::komut::xdg
