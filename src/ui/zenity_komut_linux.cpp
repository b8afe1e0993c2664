#include "ui/zenity_komut.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "temel/metin.h"
#include "ui/arayuz.h"

namespace yorvel::ui {
namespace {

// One write of a line to a pipe is atomic up to this many bytes on every Linux system.
constexpr std::size_t kEnUzunDurumSatiri = 4096;

std::string secenek(std::string_view ad, std::string_view deger) {
  std::string s = "--";
  s += ad;
  s += '=';
  s += Utf8Onar(deger);
  return s;
}

std::vector<std::string> kutu(std::string_view tur, std::string_view metin) {
  return {"zenity", std::string("--") + std::string(tur), secenek("title", kVarsayilanBaslik),
          secenek("text", metin), "--no-markup"};
}

// A box whose only buttons are `dugmeler`, left to right, each answering with its label; the
// leftmost has the focus. It looks like the question or information box with relabelled buttons.
std::vector<std::string> secimKutusu(std::string_view metin, std::string_view simge,
                                     std::initializer_list<std::string_view> dugmeler) {
  auto a = kutu("question", metin);
  a.push_back("--switch");  // no OK or cancel button: an exit code alone answers nothing
  a.push_back(secenek("icon-name", simge));
  for (auto d : dugmeler) a.push_back(secenek("extra-button", d));
  return a;
}

bool utf8Mi(std::string ad) {
  std::transform(ad.begin(), ad.end(), ad.begin(), [](unsigned char c) { return std::tolower(c); });
  return ad.find("utf-8") != std::string::npos || ad.find("utf8") != std::string::npos;
}

}  // namespace

std::string DurumSatiri(std::string_view metin) {
  std::string temiz = Utf8Onar(metin);
  for (char& c : temiz)
    if (c == '\n' || c == '\r' || c == '\0') c = ' ';
  const std::size_t yer = kEnUzunDurumSatiri - 3;  // "# " and the line end
  if (temiz.size() > yer) {
    std::size_t kes = yer;
    while (kes > 0 && (static_cast<unsigned char>(temiz[kes]) & 0xC0) == 0x80) --kes;
    temiz.resize(kes);
  }
  return "# " + temiz + "\n";
}

std::vector<std::string> OnayArgumanlari(std::string_view soru) {
  return secimKutusu(soru, "dialog-question", {kReddet, kKabulEt});
}

std::vector<std::string> KodArgumanlari(std::string_view pencereMetni) {
  return secimKutusu(pencereMetni, "dialog-information", {kKapat, kYeniKodUret});
}

std::vector<std::string> BilgiArgumanlari(std::string_view metin) { return kutu("info", metin); }

std::vector<std::string> OturumArgumanlari(std::string_view baslik) {
  return {"zenity",
          "--progress",
          "--pulsate",
          secenek("title", baslik.empty() ? kVarsayilanBaslik : baslik),
          secenek("text", kOturumIlkSatir),
          secenek("cancel-label", kKes),
          "--no-markup"};
}

platform::SurecIstegi ZenityIstegi(platform::SurecCalistirici& calistirici, std::vector<std::string> argumanlar) {
  platform::SurecIstegi istek;
  istek.argumanlar = std::move(argumanlar);
  istek.ortamOnekSil = {"ZENITY_"};
  istek.ortamAyarla = {
      {"ZENITY_OK", std::to_string(kZenityTamam)},
      {"ZENITY_CANCEL", std::to_string(kZenityIptal)},
      {"ZENITY_ESC", std::to_string(kZenityKapatildi)},
      {"ZENITY_ERROR", std::to_string(kZenityHata)},
      {"ZENITY_EXTRA", std::to_string(kZenityEkDugme)},
      {"ZENITY_TIMEOUT", std::to_string(kZenitySureDoldu)},
  };
  std::string tur = calistirici.Ortam("LC_ALL");
  if (tur.empty()) tur = calistirici.Ortam("LC_CTYPE");
  if (tur.empty()) tur = calistirici.Ortam("LANG");
  if (!utf8Mi(tur)) {
    istek.ortamSil.push_back("LC_ALL");
    istek.ortamAyarla.emplace_back("LC_CTYPE", "C.UTF-8");
  }
  return istek;
}

}  // namespace yorvel::ui
