// Raw readings of "kaynak_kullanimi" on Linux: /proc/meminfo, the first line of /proc/stat, and
// the XDG autostart entries ($XDG_CONFIG_HOME/autostart, then each $XDG_CONFIG_DIRS/autostart).
// Each desktop-file ID counts once, as its first file says; an entry with Hidden=true is turned
// off (the user's copy of a system entry turns that one off too). A file that cannot be read
// still counts: only a readable Hidden=true leaves an entry out.
#include <utility>

#include "komut/kaynak_kullanimi/kaynak_linux.h"
#include "komut/yardimci/xdg/xdg_linux.h"

namespace yorvel::komut {
namespace {

class LinuxKaynakOkuyucuSinifi final : public KaynakOkuyucu {
 public:
  LinuxKaynakOkuyucuSinifi(std::string kok, xdg::OrtamOkuyucu ortam) : kok_(std::move(kok)), ortam_(std::move(ortam)) {}

  Beklenen<BellekOkumasi> Bellek() override {
    auto metin = procOku("/proc/meminfo");
    if (!metin) return metin.hata();
    if (auto b = MeminfoBellek(*metin)) return *b;
    return Hata::Yeni("komut: /proc/meminfo anlaşılamadı");
  }

  Beklenen<IslemciSureleri> Islemci() override {
    auto metin = procOku("/proc/stat");
    if (!metin) return metin.hata();
    if (auto s = ProcStatIslemci(*metin)) return *s;
    return Hata::Yeni("komut: /proc/stat anlaşılamadı");
  }

  Beklenen<std::int64_t> BaslangicSayisi() override {
    const auto k = xdg::KlasorleriOku(ortam_);
    const auto t = xdg::MasaustuDosyalari(xdg::AyarAltKlasorleri(k, "autostart"), false);
    if (t.okunanKlasor == 0) return Hata::Yeni("komut: autostart klasörleri okunamadı");
    std::int64_t sayi = 0;
    for (const auto& d : t.dosyalar) {
      const auto metin = xdg::DosyaMetni(d.yol);
      const auto girdi = metin && *metin ? xdg::MasaustuGirdisiCoz(**metin) : std::nullopt;
      if (!girdi || !girdi->gizli) ++sayi;
    }
    return sayi;
  }

 private:
  Beklenen<std::string> procOku(const char* yol) {
    auto metin = xdg::DosyaMetni(kok_ + yol);
    if (!metin) return metin.hata();
    if (!*metin) return Hata::Yeni("komut: " + kok_ + yol + " yok");
    return std::move(**metin);
  }

  std::string kok_;
  xdg::OrtamOkuyucu ortam_;
};

}  // namespace

std::shared_ptr<KaynakOkuyucu> LinuxKaynakOkuyucu(std::string kok, xdg::OrtamOkuyucu ortam) {
  return std::make_shared<LinuxKaynakOkuyucuSinifi>(std::move(kok), std::move(ortam));
}

std::shared_ptr<KaynakOkuyucu> YerelKaynakOkuyucu() { return LinuxKaynakOkuyucu("", xdg::SurecOrtami); }

}  // namespace yorvel::komut
