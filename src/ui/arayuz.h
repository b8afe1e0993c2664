// The dialog service through which everything reaches the person at the keyboard, and the session
// window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/sinyal.h"

namespace yorvel::ui {

enum OnaySonucu : int {
  OnayGosterilemedi = 0,
  OnayKabul = 1,
  OnayRet = 2,
  OnayZamanAsimi = 3,
};

enum KodSonucu : int {
  KodSecimYok = 0,
  KodYenile = 1,
  KodKapat = 2,
};

inline constexpr std::string_view kVarsayilanBaslik = "Velnor uzak destek";

class OturumPenceresi {
 public:
  virtual ~OturumPenceresi() = default;
  // Replaces the status line; an error once the window has ended.
  virtual Hata Durum(std::string_view metin) = 0;
  // Closes the window and waits until it has gone; no error for a window the user cut.
  virtual Hata Kapat() = 0;
  // Raised once when the window has ended for any reason.
  virtual SinyalPtr Kesildi() = 0;
};

class Arayuz {
 public:
  virtual ~Arayuz() = default;
  virtual Hata Bilgi(std::string_view metin) = 0;
  virtual std::pair<KodSonucu, Hata> KodGoster(const BaglamPtr& baglam, std::string_view kod) = 0;
  // The code window while the relay cannot be reached: no code, `neden` in plain words and that
  // the agent keeps trying; the same buttons, answers and lock as KodGoster.
  virtual std::pair<KodSonucu, Hata> BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) = 0;
  virtual bool Kullanilabilir() = 0;
  virtual OnaySonucu Onay(const BaglamPtr& baglam, std::string_view soru) = 0;
  // An empty title means kVarsayilanBaslik.
  virtual Beklenen<std::unique_ptr<OturumPenceresi>> OturumAc(std::string_view baslik) = 0;
};

using ArayuzPtr = std::shared_ptr<Arayuz>;

}  // namespace yorvel::ui
