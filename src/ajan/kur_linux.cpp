// Installation on the Linux desktop: the program goes to ~/.local/share/Programs/VelnorYorvel
// (or under $XDG_DATA_HOME), start at logon is an XDG autostart entry.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "ajan/guvenli_dosya.h"
#include "ajan/kur.h"
#include "platform/dosya.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "platform/xdg_linux.h"

namespace yorvel::ajan {

namespace {

constexpr const char* kGirdiAdi = "VelnorYorvel.desktop";

// The entry lives in an "autostart" folder under the directory XdgDizini gives for
// XDG_CONFIG_HOME, with ".config" passed as its fallback.
Beklenen<std::string> girdiYolu() {
  auto dizin = platform::XdgDizini("XDG_CONFIG_HOME", ".config");
  if (!dizin) return dizin.hata();
  return *dizin + "/autostart/" + kGirdiAdi;
}

// The path as one quoted argument of the Exec key: '"', '`', '$' and '\' escaped inside the quotes,
// '%' doubled, then the backslashes escaped once more for the string value itself.
Beklenen<std::string> execDegeri(const std::string& yol) {
  std::string s = "\"";
  for (const char c : yol) {
    // Control characters are refused because a desktop entry is line based, and a newline inside
    // the path would end the Exec line early.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return Hata::Yeni("başlatma satırına yazılamayan karakter içeren yol");
    }
    // A backslash becomes four: two for the quoted argument, each doubled again for the string
    // value, so "a\b" is written as "a\\\\b".
    if (c == '\\') s += "\\\\\\";  // "\\" inside the quotes, each backslash escaped again
    // A quote, backquote or dollar gets one escaping backslash, itself doubled for the string
    // value: "/x$y" is written as "\"/x\\$y\"".
    if (c == '"' || c == '`' || c == '$') s += "\\\\";
    // Percent signs start field codes in Exec, so a literal one is doubled: "/opt/a%b" becomes
    // "/opt/a%%b".
    if (c == '%') s += '%';
    s += c;
  }
  s += '"';
  return s;
}

// Streams the open descriptor into the replacement file in 64 KiB chunks until read returns zero.
// A read interrupted by a signal is retried; any other read error, or an error from ekle, ends the
// copy with that error.
Hata kopyala(int kaynak, const platform::DosyayaEkle& ekle) {
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(kaynak, tampon, sizeof tampon);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::SistemHatasi("read", errno);
    }
    if (Hata h = ekle(std::string_view(tampon, static_cast<size_t>(n)))) return h;
  }
}

}  // namespace

Beklenen<std::string> kurKopyala() {
  auto veri = platform::XdgDizini("XDG_DATA_HOME", ".local/share");
  if (!veri) return veri.hata();
  // The installed binary keeps the fixed name "yorvel" in a folder of its own under the data
  // directory.
  const std::string hedef = *veri + "/Programs/VelnorYorvel/yorvel";
  if (Hata h = kendiniKopyala(hedef)) return h;
  return hedef;
}

Hata kendiniKopyala(const std::string& hedef) {
  auto calisan = CalisanDosya();
  if (!calisan) return Hata::Sar("çalışan dosya bulunamadı: ", calisan.hata());
  std::error_code ec;
  const auto kaynakYolu = std::filesystem::absolute(*calisan, ec);
  const auto hedefYolu = std::filesystem::absolute(hedef, ec);
  // Both paths are made absolute only for this text comparison; no link is resolved, so a match
  // means the program already runs from the target and nothing is copied.
  if (!ec && kaynakYolu.string() == hedefYolu.string()) return {};

  const std::string dizin = std::filesystem::path(hedefYolu).parent_path().string();
  // The target folder is created with mode 0755 when missing, before anything is written into it.
  if (Hata h = DizinOlustur(dizin, 0755)) return Hata::Sar("hedef dizin oluşturulamadı: ", h);

  // The source is opened before DosyaDegistir is called, so a missing or unreadable executable
  // fails before any ".yeni" sibling exists.
  platform::Fd kaynak(::open(calisan->c_str(), O_RDONLY | O_CLOEXEC));
  if (!kaynak) return Hata::Sar("kaynak açılamadı: ", platform::SistemHatasi("open " + *calisan, errno));

  // DosyaDegistir records here the step it stopped at, and kopyaHatasi turns that into the error's
  // prefix.
  platform::DegistirmeAdimi adim{};
  const Hata hata = platform::DosyaDegistir(
      hedefYolu.string(), {.kip = 0755, .geciciSonEk = ".yeni"},
      [&](const platform::DosyayaEkle& ekle) { return kopyala(kaynak.Al(), ekle); }, &adim);
  if (hata) return kopyaHatasi(adim, hata);
  return {};
}

Hata otomatikBaslatYaz(const std::string& yol) {
  auto girdi = girdiYolu();
  if (!girdi) return girdi.hata();
  auto exec = execDegeri(yol);
  if (!exec) return exec.hata();
  // The autostart folder is created with mode 0700 when missing, while the entry file itself is
  // written with mode 0644.
  if (Hata h = DizinOlustur(std::filesystem::path(*girdi).parent_path().string(), 0700)) return h;
  const std::string icerik =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Velnor uzak destek\n"
      "Exec=" + *exec + "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  // The complete entry replaces any earlier one through a ".tmp" sibling, in the same way the copy
  // goes through ".yeni".
  return platform::DosyaDegistir(*girdi, icerik, {.kip = 0644, .geciciSonEk = ".tmp"});
}

Hata otomatikBaslatSil() {
  auto girdi = girdiYolu();
  if (!girdi) return girdi.hata();
  Hata h = platform::DosyaSil(*girdi);
  // A missing entry counts as removed, so calling this when autostart was never set up succeeds.
  if (h.Iceriyor(platform::ErrDosyaYok())) return {};
  return h;
}

}  // namespace yorvel::ajan
