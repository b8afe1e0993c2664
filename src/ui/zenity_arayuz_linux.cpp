#include "ui/zenity_arayuz.h"

#include <string>

#include "ui/kutu_icerigi.h"
#include "ui/kutu_kilidi.h"
#include "ui/zenity_komut.h"
#include "ui/zenity_oturum.h"

namespace yorvel::ui {
namespace {

std::string zenityCikisi(const platform::SurecSonucu& s) {
  if (s.hata) return s.hata.Metin();
  if (s.sinyal != 0) return "zenity sinyal " + std::to_string(s.sinyal);
  return "zenity " + std::to_string(s.cikisKodu);
}

// Whether the box ended with a press of the button labelled `etiket`: zenity printed the label,
// alone on its line, and exited as it does for an extra button. A window destroyed or killed from
// outside prints nothing, so it never reads as a press.
bool dugmeBasildi(const platform::SurecSonucu& s, std::string_view etiket) {
  if (s.hata || s.sinyal != 0) return false;
  if (s.cikisKodu != kZenityKapatildi && s.cikisKodu != kZenityEkDugme) return false;
  std::string_view cikti = s.cikti;
  if (!cikti.empty() && cikti.back() == '\n') cikti.remove_suffix(1);
  return cikti == etiket;
}

// Closed through the title bar or with Escape: no button was pressed.
bool kapatildi(const platform::SurecSonucu& s) {
  return !s.hata && s.sinyal == 0 && s.cikisKodu == kZenityKapatildi && s.cikti.empty();
}

}  // namespace

ZenityArayuz::ZenityArayuz(std::shared_ptr<platform::SurecCalistirici> calistirici)
    : calistirici_(std::move(calistirici)) {}

bool ZenityArayuz::Kullanilabilir() {
  bool ekran = !calistirici_->Ortam("DISPLAY").empty() ||
               !calistirici_->Ortam("WAYLAND_DISPLAY").empty();
  return ekran && calistirici_->ProgramVar("zenity");
}

OnaySonucu ZenityArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  if (NulVar(soru)) return OnayGosterilemedi;
  KutuKilitTutucu kilit(OnayKutusuKilidi(), baglam);
  if (!kilit.Alindi() || baglam->Bitti()) return BaglamaGoreOnay(*baglam);

  auto istek = ZenityIstegi(*calistirici_, OnayArgumanlari(soru));
  istek.ciktiOku = true;  // the answer is the label of the pressed button
  auto surec = calistirici_->Baslat(istek);
  if (!surec) return BaglamaGoreOnay(*baglam);
  platform::SurecSonucu s = (*surec)->Bekle(baglam);
  if (s.baglamBitti || baglam->Bitti() || SureDoldu(*baglam)) return BaglamaGoreOnay(*baglam);
  if (dugmeBasildi(s, kKabulEt)) return OnayKabul;
  if (dugmeBasildi(s, kReddet) || kapatildi(s)) return OnayRet;  // dismissed counts as refused
  // Anything else, a window destroyed from outside (exit code 0) among it, answered nothing.
  return OnayGosterilemedi;
}

std::pair<KodSonucu, Hata> ZenityArayuz::KodGoster(const BaglamPtr& baglam, std::string_view kod) {
  if (NulVar(kod))
    return {KodSecimYok, Hata::Sar("kod penceresi metni çözümlenemedi: ", ErrNulKarakter())};
  return kodPenceresi(baglam, KodPenceresiMetni(kod));
}

std::pair<KodSonucu, Hata> ZenityArayuz::BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) {
  if (NulVar(neden))
    return {KodSecimYok, Hata::Sar("kod penceresi metni çözümlenemedi: ", ErrNulKarakter())};
  return kodPenceresi(baglam, BaglantiYokMetni(neden));
}

std::pair<KodSonucu, Hata> ZenityArayuz::kodPenceresi(const BaglamPtr& baglam, const std::string& metin) {
  KutuKilitTutucu kilit(KodPenceresiKilidi(), baglam);
  if (!kilit.Alindi() || baglam->Bitti()) return {KodSecimYok, {}};

  auto istek = ZenityIstegi(*calistirici_, KodArgumanlari(metin));
  istek.ciktiOku = true;  // the answer is the label of the pressed button
  auto surec = calistirici_->Baslat(istek);
  if (!surec) return {KodSecimYok, Hata::Sar("kod penceresi gösterilemedi: ", surec.hata())};
  platform::SurecSonucu s = (*surec)->Bekle(baglam);
  // A window closed because the context ended is no choice, whatever zenity reports.
  if (s.baglamBitti || baglam->Bitti()) return {KodSecimYok, {}};
  if (dugmeBasildi(s, kKapat)) return {KodKapat, {}};
  if (dugmeBasildi(s, kYeniKodUret)) return {KodYenile, {}};
  if (kapatildi(s)) return {KodSecimYok, {}};
  // Anything else, a window destroyed from outside (exit code 0) among it, is no choice either;
  // the error says what zenity reported.
  return {KodSecimYok, Hata::Yeni("kod penceresi gösterilemedi (" + zenityCikisi(s) + ")")};
}

Hata ZenityArayuz::Bilgi(std::string_view metin) {
  if (NulVar(metin)) return Hata::Sar("bilgi kutusu metni çözümlenemedi: ", ErrNulKarakter());
  auto surec = calistirici_->Baslat(ZenityIstegi(*calistirici_, BilgiArgumanlari(metin)));
  if (!surec) return Hata::Sar("bilgi kutusu gösterilemedi: ", surec.hata());
  platform::SurecSonucu s = (*surec)->Bekle(Baglam::Arka());
  if (!s.hata && s.sinyal == 0 && (s.cikisKodu == kZenityTamam || s.cikisKodu == kZenityKapatildi))
    return {};
  return Hata::Yeni("bilgi kutusu gösterilemedi (" + zenityCikisi(s) + ")");
}

Beklenen<std::unique_ptr<OturumPenceresi>> ZenityArayuz::OturumAc(std::string_view baslik) {
  return ZenityOturumAc(*calistirici_, baslik);
}

}  // namespace yorvel::ui
