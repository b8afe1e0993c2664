// A dialog service for tests: records what it was asked to show and answers the code window with
// the choices a test hands it. A window stays "on screen" until it gets a choice or its context
// ends (then it answers KodSecimYok, as the real window does).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "temel/gunluk.h"
#include "ui/arayuz.h"

namespace yorvel::ajan::test {

class SahteArayuz : public ui::Arayuz {
 public:
  bool kullanilabilir = true;
  Hata bilgiHatasi;
  Hata kodHatasi;  // KodGoster fails with it (once) when set

  Hata Bilgi(std::string_view metin) override {
    std::lock_guard<std::mutex> k(kilit_);
    bilgiler_.emplace_back(metin);
    return bilgiHatasi;
  }

  std::pair<ui::KodSonucu, Hata> KodGoster(const BaglamPtr& baglam, std::string_view kod) override {
    std::unique_lock<std::mutex> k(kilit_);
    gosterilenler_.emplace_back(kod);
    acik_ = true;
    kosul_.notify_all();
    if (kodHatasi) {
      acik_ = false;
      return {ui::KodSecimYok, std::exchange(kodHatasi, Hata())};
    }
    auto abonelik = baglam->BitinceCagir([this] {
      std::lock_guard<std::mutex> kk(kilit_);
      kosul_.notify_all();
    });
    kosul_.wait(k, [&] { return !cevaplar_.empty() || baglam->Bitti(); });
    acik_ = false;
    kosul_.notify_all();
    if (baglam->Bitti()) return {ui::KodSecimYok, Hata()};
    const auto c = cevaplar_.front();
    cevaplar_.pop_front();
    return {c, Hata()};
  }

  bool Kullanilabilir() override { return kullanilabilir; }
  ui::OnaySonucu Onay(const BaglamPtr&, std::string_view) override { return ui::OnayGosterilemedi; }
  Beklenen<std::unique_ptr<ui::OturumPenceresi>> OturumAc(std::string_view) override {
    return Hata::Yeni("sahte: oturum penceresi yok");
  }

  // The user's choice in the window now on screen (or the next one).
  void Cevapla(ui::KodSonucu c) {
    std::lock_guard<std::mutex> k(kilit_);
    cevaplar_.push_back(c);
    kosul_.notify_all();
  }

  // Waits until `n` windows have been shown and the last of them is open; false after `sure`.
  bool PencereBekle(std::size_t n, std::chrono::milliseconds sure = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> k(kilit_);
    return kosul_.wait_for(k, sure, [&] { return gosterilenler_.size() >= n && acik_; });
  }
  // Waits until no window is open; false after 10 s.
  bool KapanmaBekle() {
    std::unique_lock<std::mutex> k(kilit_);
    return kosul_.wait_for(k, std::chrono::seconds(10), [&] { return !acik_; });
  }

  std::vector<std::string> Gosterilenler() {
    std::lock_guard<std::mutex> k(kilit_);
    return gosterilenler_;
  }
  std::vector<std::string> Bilgiler() {
    std::lock_guard<std::mutex> k(kilit_);
    return bilgiler_;
  }

 private:
  std::mutex kilit_;
  std::condition_variable kosul_;
  std::deque<ui::KodSonucu> cevaplar_;
  std::vector<std::string> gosterilenler_;
  std::vector<std::string> bilgiler_;
  bool acik_ = false;
};

// A logger whose lines a test can read.
class KayitGunlugu {
 public:
  KayitGunlugu()
      : log_(std::make_shared<Gunlukcu>([this](std::string_view satir) {
          std::lock_guard<std::mutex> k(kilit_);
          satirlar_.emplace_back(satir);
        })) {}
  KayitGunlugu(const KayitGunlugu&) = delete;
  KayitGunlugu& operator=(const KayitGunlugu&) = delete;
  GunlukcuPtr Ptr() const { return log_; }
  std::vector<std::string> Satirlar() {
    std::lock_guard<std::mutex> k(kilit_);
    return satirlar_;
  }
  std::string Hepsi() {
    std::string s;
    for (const auto& l : Satirlar()) s += l + "\n";
    return s;
  }

 private:
  std::mutex kilit_;
  std::vector<std::string> satirlar_;
  std::shared_ptr<Gunlukcu> log_;
};

}  // namespace yorvel::ajan::test
