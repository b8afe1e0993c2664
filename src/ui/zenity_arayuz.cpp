/*
 * Runs each dialog as a zenity child process through the shared runner and turns how that child
 * ended into a result. Onay and KodGoster first refuse text containing a NUL byte. They then take
 * their kind's process-wide lock, bound to the caller's context, and start zenity with the exit
 * codes that ZenityIstegi fixes. They wait on that same context, so an ended context is checked
 * before any exit code is read. Bilgi takes no lock and waits on the background context until the
 * box is dismissed.
 */
#include "ui/zenity_arayuz.h"

#include <string>

#include "ui/kutu_kilidi.h"
#include "ui/zenity_komut.h"
#include "ui/zenity_oturum.h"

namespace yorvel::ui {
namespace {

bool nulVar(std::string_view s) { return s.find('\0') != std::string_view::npos; }

const Hata& errNulKarakter() {
  static const Hata h = Hata::Yeni("metin NUL karakteri içeriyor");
  return h;
}

// The deadline has passed, whether or not the context has noticed it yet.
bool sureDoldu(const Baglam& baglam) {
  // When the context has already ended, only a cause containing ErrSureDoldu counts as a timeout;
  // a plain cancellation does not.
  if (baglam.Bitti()) return baglam.Neden().Iceriyor(ErrSureDoldu());
  auto son = baglam.SonTarih();
  // This catches a deadline the context has not yet acted on. With a deadline of 10:00:00 and a
  // clock at 10:00:01, the result is true even though Bitti() is still false.
  return son && Baglam::Saat::now() >= *son;
}

OnaySonucu baglamaGore(const Baglam& baglam) {
  // This is the answer whenever no button press can be trusted: OnayZamanAsimi once the deadline
  // has passed, OnayGosterilemedi for every other case.
  return sureDoldu(baglam) ? OnayZamanAsimi : OnayGosterilemedi;
}

std::string zenityCikisi(const platform::SurecSonucu& s) {
  if (s.hata) return s.hata.Metin();
  if (s.sinyal != 0) return "zenity sinyal " + std::to_string(s.sinyal);
  return "zenity " + std::to_string(s.cikisKodu);
}

// What the user pressed in the code window's extra button, printed by zenity as its label.
bool yeniKodIstendi(const platform::SurecSonucu& s) {
  // Trailing "\n" and "\r" are stripped so that zenity's printed "label\n" compares equal to the
  // bare label.
  std::string_view cikti = s.cikti;
  while (!cikti.empty() && (cikti.back() == '\n' || cikti.back() == '\r')) cikti.remove_suffix(1);
  // The printed label and the extra-button exit code (12, or 14 where zenity honours it) must both
  // match. An empty output with code 12 is a plain close, not a request for a new code.
  return cikti == kYeniKodUret && (s.cikisKodu == kZenityKapatildi || s.cikisKodu == kZenityEkDugme);
}

}  // namespace

ZenityArayuz::ZenityArayuz(std::shared_ptr<platform::SurecCalistirici> calistirici)
    : calistirici_(std::move(calistirici)) {}

bool ZenityArayuz::Kullanilabilir() {
  // Either an X or a Wayland display is enough, provided the variable is not empty.
  bool ekran = !calistirici_->Ortam("DISPLAY").empty() ||
               !calistirici_->Ortam("WAYLAND_DISPLAY").empty();
  return ekran && calistirici_->ProgramVar("zenity");
}

OnaySonucu ZenityArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  if (nulVar(soru)) return OnayGosterilemedi;
  KutuKilitTutucu kilit(OnayKutusuKilidi(), baglam);
  // When the lock was not taken or the context has already ended, no box is started.
  if (!kilit.Alindi() || baglam->Bitti()) return baglamaGore(*baglam);

  auto surec = calistirici_->Baslat(ZenityIstegi(*calistirici_, OnayArgumanlari(soru)));
  // A failure to start zenity is not reported as an error. The caller only sees the context-based
  // answer.
  if (!surec) return baglamaGore(*baglam);
  platform::SurecSonucu s = (*surec)->Bekle(baglam);
  // The context is checked before the exit code, so a deadline that passed while the box was open
  // gives OnayZamanAsimi whatever button was pressed.
  if (s.baglamBitti || baglam->Bitti() || sureDoldu(*baglam)) return baglamaGore(*baglam);
  if (s.hata || s.sinyal != 0) return OnayGosterilemedi;
  switch (s.cikisKodu) {
    case kZenityTamam:
      return OnayKabul;
    case kZenityIptal:      // "Reddet"
    case kZenityKapatildi:  // closed or Escape: the user dismissed the question
      return OnayRet;
    default:
      return OnayGosterilemedi;
  }
}

std::pair<KodSonucu, Hata> ZenityArayuz::KodGoster(const BaglamPtr& baglam, std::string_view kod) {
  if (nulVar(kod))
    return {KodSecimYok, Hata::Sar("kod penceresi metni çözümlenemedi: ", errNulKarakter())};
  KutuKilitTutucu kilit(KodPenceresiKilidi(), baglam);
  // An ended context, or a lock that could not be taken, means no window and no choice, and this
  // is not treated as an error.
  if (!kilit.Alindi() || baglam->Bitti()) return {KodSecimYok, {}};

  auto istek = ZenityIstegi(*calistirici_, KodArgumanlari(KodPenceresiMetni(kod)));
  // Without reading the output, the "Yeni kod üret" press could not be told apart from a close,
  // since both exit with code 12.
  istek.ciktiOku = true;  // the extra button answers with its label
  auto surec = calistirici_->Baslat(istek);
  if (!surec) return {KodSecimYok, Hata::Sar("kod penceresi gösterilemedi: ", surec.hata())};
  platform::SurecSonucu s = (*surec)->Bekle(baglam);
  // A window closed because the context ended is no choice, whatever zenity reports.
  if (s.baglamBitti || baglam->Bitti()) return {KodSecimYok, {}};
  if (!s.hata && s.sinyal == 0) {
    if (s.cikisKodu == kZenityTamam) return {KodKapat, {}};
    // This is checked before the plain close on the next line because both share exit code 12.
    if (yeniKodIstendi(s)) return {KodYenile, {}};
    if (s.cikisKodu == kZenityKapatildi) return {KodSecimYok, {}};  // closed without a choice
  }
  // Every other ending, such as a signal, a wait error or an unlisted exit code, becomes an error
  // built by zenityCikisi. For example, signal 9 yields "zenity sinyal 9".
  return {KodSecimYok, Hata::Yeni("kod penceresi gösterilemedi (" + zenityCikisi(s) + ")")};
}

Hata ZenityArayuz::Bilgi(std::string_view metin) {
  if (nulVar(metin)) return Hata::Sar("bilgi kutusu metni çözümlenemedi: ", errNulKarakter());
  auto surec = calistirici_->Baslat(ZenityIstegi(*calistirici_, BilgiArgumanlari(metin)));
  if (!surec) return Hata::Sar("bilgi kutusu gösterilemedi: ", surec.hata());
  // The background context never ends, so this waits until the user dismisses the box; only codes
  // 0 and 12 count as shown.
  platform::SurecSonucu s = (*surec)->Bekle(Baglam::Arka());
  if (!s.hata && s.sinyal == 0 && (s.cikisKodu == kZenityTamam || s.cikisKodu == kZenityKapatildi))
    return {};
  return Hata::Yeni("bilgi kutusu gösterilemedi (" + zenityCikisi(s) + ")");
}

Beklenen<std::unique_ptr<OturumPenceresi>> ZenityArayuz::OturumAc(std::string_view baslik) {
  return ZenityOturumAc(*calistirici_, baslik);
}

}  // namespace yorvel::ui
