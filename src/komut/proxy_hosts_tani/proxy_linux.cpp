// Raw readings of "proxy_hosts_tani" on Linux. The browser proxy is the user's proxy environment
// (https_proxy, HTTPS_PROXY, http_proxy, HTTP_PROXY: the first one set and not blank); an automatic
// configuration address is never reported, because the desktop keeps it in its own settings
// database, which the agent does not read. There is no WinHTTP store. The hosts file is /etc/hosts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "komut/proxy_hosts_tani/proxy_linux.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "platform/ortam.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

Hata hostsHatasi(int no) {
  return platform::SistemHatasi("komut: hosts dosyası okunamadı", no);
}

class LinuxProxyHosts final : public ProxyHostsOkuyucu {
 public:
  LinuxProxyHosts(std::string hostsYolu, OrtamOkuyucu ortam)
      : hostsYolu_(std::move(hostsYolu)), ortam_(std::move(ortam)) {}

  Beklenen<TarayiciVekilAyari> TarayiciVekili() override {
    TarayiciVekilAyari ayar;
    for (const char* ad : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
      auto deger = ortam_(ad);
      if (!deger || Kirp(*deger).empty()) continue;
      ayar.etkin = std::optional<std::uint64_t>(1);
      ayar.sunucu = std::move(deger);
      break;
    }
    return ayar;  // none set: switched off, as a browser without a proxy setting is
  }

  Beklenen<std::optional<std::uint64_t>> WinHttpBoyu() override {
    return std::optional<std::uint64_t>();
  }

  Beklenen<HostsIcerigi> Hosts(std::size_t sinir) override {
    // Non-blocking, so that a FIFO at the path cannot hold the command; only a regular file is read.
    platform::Fd fd(open(hostsYolu_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return hostsHatasi(errno);
    struct stat s {};
    if (fstat(fd.Al(), &s) != 0) return hostsHatasi(errno);
    if (!S_ISREG(s.st_mode)) return hostsHatasi(S_ISDIR(s.st_mode) ? EISDIR : EINVAL);
    HostsIcerigi icerik;
    icerik.dahaBuyuk = static_cast<std::uint64_t>(s.st_size) > sinir;
    icerik.veri.resize(sinir);
    std::size_t okunan = 0;
    while (okunan < sinir) {
      const ssize_t n = read(fd.Al(), icerik.veri.data() + okunan, sinir - okunan);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        icerik.okumaHatasi = true;
        break;
      }
      okunan += static_cast<std::size_t>(n);
    }
    icerik.veri.resize(okunan);
    return icerik;
  }

 private:
  const std::string hostsYolu_;
  const OrtamOkuyucu ortam_;
};

}  // namespace

std::shared_ptr<ProxyHostsOkuyucu> LinuxProxyHostsOkuyucu(std::string hostsYolu, OrtamOkuyucu ortam) {
  return std::make_shared<LinuxProxyHosts>(std::move(hostsYolu), std::move(ortam));
}

std::shared_ptr<ProxyHostsOkuyucu> YerelProxyHostsOkuyucu() {
  return LinuxProxyHostsOkuyucu("/etc/hosts", &platform::OrtamDegeri);
}

}  // namespace yorvel::komut
