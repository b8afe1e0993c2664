// The per-user master secret: in the Secret Service where the session has one, else in a file.
// Every change (creating, moving the file into the service, removing leftovers) happens under an
// exclusive flock of the secret's folder, so that concurrent first uses agree on one secret.
#include "anahtar/ana_sir_linux.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "anahtar/anahtar_dosyalari.h"
#include "anahtar/gizli.h"
#include "anahtar/gizli_servis_linux.h"
#include "platform/dosya.h"
#include "platform/dosya_linux.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "platform/xdg_linux.h"
#include "protokol/imza.h"

namespace yorvel::anahtar::ic {

namespace {

constexpr std::string_view kGeciciOnEki = "ana-sir.";
constexpr std::size_t kGeciciSonEkBoyu = 6;  // mkostemp's XXXXXX

// Reads the file secret; false when there is no file.
Beklenen<bool> dosyadanOku(const std::string& yol, AnaSir& sir) {
  auto veri = platform::DosyaOku(yol, {.enCok = kAnaSirBoyu + 1, .yalnizDuzenli = true});
  if (!veri) {
    if (veri.hata().Iceriyor(ErrDosyaYok())) return false;
    return Hata::Sar("anahtar: ana sır okunamadı: ", veri.hata());
  }
  Silici silici(*veri);
  if (veri->size() != kAnaSirBoyu) return Hata::Yeni("anahtar: ana sır bozuk: " + yol);
  std::copy(veri->begin(), veri->end(), sir.begin());
  return true;
}

// The secret's folder, locked exclusively until the object goes (closing the descriptor releases
// the lock).
class DizinKilidi {
 public:
  // Without `olustur` a missing folder gives ErrDosyaYok (wrapped).
  Hata Al(const std::string& dizin, bool olustur) {
    if (olustur) {
      if (Hata e = ozelDizinOlustur(dizin)) return e;
    }
    fd_ = platform::Fd(::open(dizin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) return platform::SistemHatasi(dizin, errno);
    while (::flock(fd_.Al(), LOCK_EX) != 0) {
      if (errno != EINTR) return platform::SistemHatasi(dizin, errno);
    }
    return {};
  }

 private:
  platform::Fd fd_;
};

// Removes temporaries that a process killed while creating the secret left behind. Called with the
// folder locked, so no live creation is in progress.
void artiklariSil(const std::string& dizin) {
  DIR* d = ::opendir(dizin.c_str());
  if (d == nullptr) return;
  while (const dirent* g = ::readdir(d)) {
    const std::string_view ad = g->d_name;
    if (ad.size() == kGeciciOnEki.size() + kGeciciSonEkBoyu && ad.substr(0, kGeciciOnEki.size()) == kGeciciOnEki) {
      (void)::unlinkat(::dirfd(d), g->d_name, 0);
    }
  }
  ::closedir(d);
}

// Writes `sir` under a private temporary name and gives it the secret's name only where no file
// is there. With the folder locked.
Hata dosyayaYaz(const std::string& yol, const AnaSir& sir) {
  return platform::DosyaOlustur(yol, std::string_view(reinterpret_cast<const char*>(sir.data()), sir.size()), 0600);
}

// The file secret goes into the Secret Service; the file is removed once the service gives the
// same secret back. With the folder locked.
void servisetasi(const std::string& yol, const AnaSir& dosyaSirri) {
  if (ServiseYaz(dosyaSirri)) return;
  AnaSir geri{};
  Silici silici(geri);
  auto bulundu = ServistenOku(geri);
  if (!bulundu || !*bulundu || geri != dosyaSirri) return;
  if (!platform::DosyaSil(yol)) platform::DizinEsitle(platform::UstDizin(yol));
}

Hata kilitle(const std::string& yol, DizinKilidi& kilit) {
  if (Hata e = kilit.Al(platform::UstDizin(yol), true)) return Hata::Sar("anahtar: ana sır dizini: ", e);
  return {};
}

// Leftovers are looked for once per process, at its first use of the secret.
void artiklariBirKezSil(const std::string& yol) {
  static std::mutex kilitli;
  static std::set<std::string> bakilan;
  const std::string dizin = platform::UstDizin(yol);
  {
    std::lock_guard k(kilitli);
    if (!bakilan.insert(dizin).second) return;
  }
  DizinKilidi kilit;
  if (!kilit.Al(dizin, false)) artiklariSil(dizin);
}

}  // namespace

const Hata& ErrAnaSirYok() {
  static const Hata h = Hata::Yeni("anahtar: ana sır yok");
  return h;
}

CozmeSirlari::~CozmeSirlari() {
  for (AnaSir& s : sirlar) BellekSil(s);
}

Beklenen<std::string> AnaSirYolu() {
  auto ayar = platform::XdgDizini("XDG_CONFIG_HOME", ".config");
  if (!ayar) return Hata::Sar("anahtar: ", ayar.hata());
  return YolBirlestir(YolBirlestir(*ayar, "VelnorVori"), "ana-sir");
}

Hata KorumaSirri(AnaSir& sir) {
  auto yol = AnaSirYolu();
  if (!yol) return yol.hata();
  artiklariBirKezSil(*yol);
  DizinKilidi kilit;
  if (Hata e = kilitle(*yol, kilit)) return e;

  AnaSir dosyaSirri{};
  Silici dosyaSilici(dosyaSirri);
  auto dosyada = dosyadanOku(*yol, dosyaSirri);
  if (!dosyada) return dosyada.hata();

  auto serviste = ServistenOku(sir);
  if (serviste && *serviste) {
    if (*dosyada && dosyaSirri == sir && !platform::DosyaSil(*yol)) platform::DizinEsitle(platform::UstDizin(*yol));
    return {};
  }
  if (!serviste && !serviste.hata().Iceriyor(ErrServisYok())) return serviste.hata();
  if (*dosyada) {
    sir = dosyaSirri;
    if (serviste) servisetasi(*yol, dosyaSirri);
    return {};
  }
  if (Hata e = protokol::RastgeleDoldur(sir)) return e;
  // A service that cannot store (no default keyring, say) leaves the file as the place.
  if (serviste && !ServiseYaz(sir)) return {};
  if (Hata e = dosyayaYaz(*yol, sir)) {
    BellekSil(sir);
    return Hata::Sar("anahtar: ana sır oluşturulamadı: ", e);
  }
  return {};
}

Hata CozmeSirlariAl(CozmeSirlari& c) {
  auto yol = AnaSirYolu();
  if (!yol) return yol.hata();
  artiklariBirKezSil(*yol);
  AnaSir sir{};
  Silici silici(sir);
  auto serviste = ServistenOku(sir);
  if (serviste && *serviste) c.sirlar.push_back(sir);
  if (!serviste && !serviste.hata().Iceriyor(ErrServisYok())) c.servisHatasi = serviste.hata();

  auto dosyada = dosyadanOku(*yol, sir);
  if (!dosyada) return dosyada.hata();
  if (*dosyada) {
    if (serviste && !*serviste) {
      DizinKilidi kilit;
      if (!kilitle(*yol, kilit)) servisetasi(*yol, sir);
    }
    if (c.sirlar.empty() || c.sirlar.front() != sir) c.sirlar.push_back(sir);
  }
  if (c.sirlar.empty() && !c.servisHatasi) return Hata::Sar("", ErrAnaSirYok(), ": " + *yol);
  return {};
}

}  // namespace yorvel::anahtar::ic
