// The dialog service on Windows: the three blocking dialogs are standard message boxes titled
// kVarsayilanBaslik, without owner, above all other windows. A per-thread CBT hook gives the
// Yes/No buttons their captions and brings the box to the front; when the caller's context ends
// a button command is posted to the box, which closes it (a Yes/No box has no close button and
// ignores Escape). One consent box and one code window at a time, each kind behind its own
// process-wide lock; a consent box may appear while the code window is up.
#pragma once

#include <string>

#include "ui/arayuz.h"
#include "ui/user32_windows.h"

namespace yorvel::ui {

class MesajKutusuArayuz final : public Arayuz {
 public:
  // `u`: the user32 functions to use, which outlive this (tests put in failing ones); null: the
  // system's.
  explicit MesajKutusuArayuz(const User32* u = nullptr);
  // The system's OK button; waits until it is pressed.
  Hata Bilgi(std::string_view metin) override;
  // "Kapat" (the default button) → KodKapat, "Yeni kod üret" → KodYenile; a window closed because
  // the context ended → KodSecimYok without an error, whatever button the box reports.
  std::pair<KodSonucu, Hata> KodGoster(const BaglamPtr& baglam, std::string_view kod) override;
  std::pair<KodSonucu, Hata> BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) override;
  bool Kullanilabilir() override { return true; }
  // "Kabul et" → OnayKabul, "Reddet" (the default button: Enter refuses) → OnayRet. A deadline that
  // passed before the answer gives OnayZamanAsimi whatever was pressed; any other end of the
  // context, and every failure, OnayGosterilemedi.
  OnaySonucu Onay(const BaglamPtr& baglam, std::string_view soru) override;
  // The session window (oturum_penceresi_windows.h).
  Beklenen<std::unique_ptr<OturumPenceresi>> OturumAc(std::string_view baslik) override;

 private:
  Beklenen<const User32*> islevler() const;
  const User32* u_;
  // The code window with the whole text `metin`.
  std::pair<KodSonucu, Hata> kodPenceresi(const BaglamPtr& baglam, const std::string& metin);
};

}  // namespace yorvel::ui
