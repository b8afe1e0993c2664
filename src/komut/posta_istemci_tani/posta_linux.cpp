// Raw readings of "posta_istemci_tani" on Linux. There is no registry: the Outlook and profile keys
// read as absent. The new Outlook's folder and the offline cache files are looked for under
// LOCALAPPDATA as on Windows (unset: unreadable). The mail-link handler is the desktop-file ID
// that the XDG mime-apps lookup gives for x-scheme-handler/mailto.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "komut/posta_istemci_tani/posta_linux.h"
#include "komut/yardimci/xdg/xdg_linux.h"
#include "platform/fd_linux.h"

namespace yorvel::komut {
namespace {

class LinuxPostaOkuyucuSinifi final : public PostaOkuyucu {
 public:
  explicit LinuxPostaOkuyucuSinifi(xdg::OrtamOkuyucu ortam) : ortam_(std::move(ortam)) {}

  PostaYoklama KlasikOutlook(int) override { return {}; }
  PostaYoklama YeniOutlookAnahtari() override { return {}; }
  PostaSayi ProfilSayisi(int) override { return {}; }

  PostaYoklama YeniOutlookKlasoru() override {
    const auto kok = yerelUygulamaVerisi();
    if (kok.empty()) return {false, true};
    struct stat st {};
    if (lstat((kok + "/Packages/Microsoft.OutlookForWindows_8wekyb3d8bbwe").c_str(), &st) == 0) return {true, false};
    return {false, errno != ENOENT};
  }

  PostaMetin MailtoIsleyicisi() override {
    auto id = xdg::MimeVarsayilanUygulama("x-scheme-handler/mailto", ortam_);
    if (!id) return {"", true};
    return {id->value_or(""), false};
  }

  PostaSayi OstToplamBayt() override {
    const auto kok = yerelUygulamaVerisi();
    if (kok.empty()) return {0, true};
    const std::string klasor = kok + "/Microsoft/Outlook";
    struct stat st {};
    if (stat(klasor.c_str(), &st) != 0) return {0, errno != ENOENT};
    PostaSayi toplam;
    platform::Fd fd(open(klasor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = fd ? fdopendir(fd.Al()) : nullptr;
    if (d == nullptr) return toplam;  // listing errors only leave entries out
    fd.Birak();
    while (const dirent* g = readdir(d)) {
      if (!OstDosyasiMi(g->d_name)) continue;
      if (fstatat(dirfd(d), g->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
        toplam.sayi += static_cast<std::uint64_t>(st.st_size);
      }
    }
    closedir(d);
    return toplam;
  }

 private:
  std::string yerelUygulamaVerisi() const { return ortam_("LOCALAPPDATA").value_or(""); }

  xdg::OrtamOkuyucu ortam_;
};

}  // namespace

std::shared_ptr<PostaOkuyucu> LinuxPostaOkuyucu(xdg::OrtamOkuyucu ortam) {
  return std::make_shared<LinuxPostaOkuyucuSinifi>(std::move(ortam));
}

std::shared_ptr<PostaOkuyucu> YerelPostaOkuyucu() { return LinuxPostaOkuyucu(xdg::SurecOrtami); }

}  // namespace yorvel::komut
