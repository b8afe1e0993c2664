// The dialog service on a desktop with zenity: each box is a zenity child process that this
// service owns, waits for, and kills (with its process group) when the caller's context ends.
// One consent question and one access-code window at a time, each kind behind its own
// process-wide lock; a consent question may appear while the code window is up.
#pragma once

#include <memory>
#include <string>

#include "ui/arayuz.h"
#include "platform/surec.h"

namespace yorvel::ui {

class ZenityArayuz final : public Arayuz {
 public:
  explicit ZenityArayuz(std::shared_ptr<platform::SurecCalistirici> calistirici);

  // An information box with one acknowledge button; waits until it is dismissed.
  Hata Bilgi(std::string_view metin) override;
  // A press of "Kapat" → KodKapat, of "Yeni kod üret" → KodYenile; a window closed without
  // either, or closed because the context ended, → KodSecimYok without an error. A window that
  // ended any other way (destroyed from outside, killed) → KodSecimYok with an error.
  std::pair<KodSonucu, Hata> KodGoster(const BaglamPtr& baglam, std::string_view kod) override;
  std::pair<KodSonucu, Hata> BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) override;
  // zenity is on the search path and there is a display to show it on.
  bool Kullanilabilir() override;
  // OnayKabul only for a press of "Kabul et"; "Reddet" (which has the focus: Enter refuses), the
  // title bar's close and Escape → OnayRet; a window destroyed from outside or killed →
  // OnayGosterilemedi. A deadline that passed before the answer gives OnayZamanAsimi whatever was
  // pressed; any other end of the context OnayGosterilemedi.
  OnaySonucu Onay(const BaglamPtr& baglam, std::string_view soru) override;
  Beklenen<std::unique_ptr<OturumPenceresi>> OturumAc(std::string_view baslik) override;

 private:
  // The code window with the whole text `metin`.
  std::pair<KodSonucu, Hata> kodPenceresi(const BaglamPtr& baglam, const std::string& metin);

  std::shared_ptr<platform::SurecCalistirici> calistirici_;
};

}  // namespace yorvel::ui
