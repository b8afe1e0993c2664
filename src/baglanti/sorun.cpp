#include "baglanti/sorun.h"

#include <array>
#include <string_view>

namespace yorvel::baglanti {
namespace {

bool var(std::string_view metin, std::string_view parca) { return metin.find(parca) != std::string_view::npos; }

// The system's error number at the end of a Windows error text ("… (12007)"), when it is one of `nolar`.
template <std::size_t N>
bool windowsNo(std::string_view metin, const std::array<int, N>& nolar) {
  for (int no : nolar) {
    if (var(metin, " (" + std::to_string(no) + ")")) return true;
  }
  return false;
}

// WinHTTP's numbers: a name that cannot be resolved, and the certificate's faults.
constexpr std::array<int, 2> kAdYok = {12007, 12180};
constexpr std::array<int, 6> kSertifika = {12175, 12037, 12038, 12044, 12045, 12057};

}  // namespace

std::string BaglantiSorunuMetni(const Hata& hata, bool koptu) {
  const std::string metin = hata.Metin();
  if (koptu) return "Destek hizmetiyle bağlantı koptu.";
  // The order matters: a proxy's or the relay's refusal and a certificate fault are what they are
  // whatever step reported them; a name that cannot be found only at the name lookup.
  if (var(metin, "vekil sunucu")) return "Vekil sunucu (proxy) bağlantıya izin vermedi.";
  if (auto yer = metin.find("kayıt reddedildi: "); yer != std::string::npos) {
    return "Destek hizmeti bağlantıyı reddetti (" + metin.substr(yer + std::string_view("kayıt reddedildi: ").size()) +
           ").";
  }
  if (var(metin, "TLS kurulamadı") || var(metin, "sertifika") || var(metin, "certificate") ||
      windowsNo(metin, kSertifika)) {
    return "Destek hizmetinin güvenlik sertifikasına güvenilmiyor.";
  }
  if (var(metin, "ad çözülemedi") || windowsNo(metin, kAdYok)) {
    return "Destek hizmetinin adresi bulunamadı (ağ bağlantınızı denetleyin).";
  }
  if (var(metin, "okunamadı") || var(metin, "yazılamadı")) return "Destek hizmetiyle bağlantı koptu.";
  return "Destek hizmeti cevap vermiyor.";
}

}  // namespace yorvel::baglanti
