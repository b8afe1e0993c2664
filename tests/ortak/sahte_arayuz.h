// A dialog service for tests. It records what it was asked to show; the code window stays "on
// screen" until the test hands it a choice or its context ends (then it answers KodSecimYok, as
// the real window does); the consent question gets the test's answer; session windows are ones
// the test can cut. Every change is told to OrtakOlaylar().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ui/arayuz.h"

namespace yorvel::test {

class SahtePencere final : public ui::OturumPenceresi {
 public:
  Hata Durum(std::string_view metin) override;
  Hata Kapat() override;
  // The client asks for the signal once it has taken the window on as its session's.
  SinyalPtr Kesildi() override;
  bool Izlendi() const { return izlendi_; }
  // The user presses the cut button.
  void Kes();
  bool Kapandi();
  std::vector<std::string> Durumlar();

 private:
  std::mutex kilit_;
  SinyalPtr kesildi_ = Sinyal::Yeni();
  std::atomic<bool> izlendi_{false};
  bool kapandi_ = false;
  std::vector<std::string> durumlar_;
};

class SahteArayuz final : public ui::Arayuz {
 public:
  using OnayFn = std::function<ui::OnaySonucu(const BaglamPtr&, std::string_view)>;

  Hata Bilgi(std::string_view metin) override;
  std::pair<ui::KodSonucu, Hata> KodGoster(const BaglamPtr& baglam, std::string_view kod) override;
  // Shown like a code window; recorded among the codes as kBaglantiYok followed by the reason.
  std::pair<ui::KodSonucu, Hata> BaglantiYokGoster(const BaglamPtr& baglam, std::string_view neden) override;
  static constexpr std::string_view kBaglantiYok = "bağlanılamıyor: ";
  bool Kullanilabilir() override { return kullanilabilir; }
  // The answer of the function set with OnayAyarla, else `cevap`.
  ui::OnaySonucu Onay(const BaglamPtr& baglam, std::string_view soru) override;
  Beklenen<std::unique_ptr<ui::OturumPenceresi>> OturumAc(std::string_view baslik) override;

  std::atomic<bool> kullanilabilir{true};
  std::atomic<ui::OnaySonucu> cevap{ui::OnayKabul};
  std::atomic<bool> oturumAcilamaz{false};  // OturumAc fails (a window that cannot be shown)
  void BilgiHatasiAyarla(Hata h);
  // KodGoster fails with `h` once.
  void KodHatasiAyarla(Hata h);
  void OnayAyarla(OnayFn f);
  // Runs inside OturumAc before the window is handed over (a window that is slow to appear).
  void AcilirkenAyarla(std::function<void()> f);

  // The user's choice in the code window now on screen (or the next one).
  void Cevapla(ui::KodSonucu c);
  // Waits until `n` code windows have been shown and the last of them is open; false after `sure`.
  bool PencereBekle(std::size_t n, std::chrono::milliseconds sure = std::chrono::seconds(10));
  // Waits until no code window is open; false after 10 s.
  bool KapanmaBekle();

  std::vector<std::string> Bilgiler();
  std::vector<std::string> Gosterilenler();  // the codes shown
  std::vector<std::string> Sorular();
  // The context the last question was asked under.
  BaglamPtr SonSoruBaglami();
  std::vector<std::string> Basliklar();
  std::vector<std::shared_ptr<SahtePencere>> Pencereler();

 private:
  std::pair<ui::KodSonucu, Hata> goster(const BaglamPtr& baglam, std::string kayit);

  std::mutex kilit_;
  std::condition_variable kosul_;
  Hata bilgiHatasi_;
  Hata kodHatasi_;
  OnayFn onay_;
  std::function<void()> acilirken_;
  std::deque<ui::KodSonucu> cevaplar_;
  bool kodAcik_ = false;
  std::vector<std::string> bilgiler_;
  std::vector<std::string> gosterilenler_;
  std::vector<std::string> sorular_;
  BaglamPtr sonSoruBaglami_;
  std::vector<std::string> basliklar_;
  std::vector<std::shared_ptr<SahtePencere>> pencereler_;
};

// Answers the way the native dialog does when nobody presses a button: waits for the context.
ui::OnaySonucu CevapsizBekle(const BaglamPtr& baglam, std::string_view);

}  // namespace yorvel::test
