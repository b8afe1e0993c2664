// A logger whose lines a test can read, and wait for: each line is told to OrtakOlaylar.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ortak/olaylar.h"
#include "temel/gunluk.h"

namespace yorvel::test {

class GunlukYakalayici {
 public:
  GunlukYakalayici()
      : log_(std::make_shared<Gunlukcu>([this](std::string_view satir) {
          {
            std::lock_guard<std::mutex> k(kilit_);
            satirlar_.emplace_back(satir);
          }
          OrtakOlaylar().Bildir();
        })) {}
  GunlukYakalayici(const GunlukYakalayici&) = delete;
  GunlukYakalayici& operator=(const GunlukYakalayici&) = delete;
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
  // Whether a line holds `parca`.
  bool Var(std::string_view parca) {
    std::lock_guard<std::mutex> k(kilit_);
    for (const auto& s : satirlar_) {
      if (s.find(parca) != std::string::npos) return true;
    }
    return false;
  }
  // Waits until a line holds `parca`.
  bool Bekle(std::string_view parca) {
    return OrtakOlaylar().Bekle([&] { return Var(parca); });
  }

 private:
  std::mutex kilit_;
  std::vector<std::string> satirlar_;
  std::shared_ptr<Gunlukcu> log_;
};

}  // namespace yorvel::test
