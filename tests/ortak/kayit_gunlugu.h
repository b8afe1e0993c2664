// A logger whose lines a test can read.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "temel/gunluk.h"

namespace yorvel::test {

// Keeps every line handed to its Gunlukcu, under kilit_, so the test thread can read them while
// others log.
class KayitGunlugu {
 public:
  // The callback holds this, which is why copying is deleted: a copy would share log_, yet its
  // lines would still land in the original's vector.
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
  // Joins a snapshot, putting "\n" after every line, the last one included.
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

}  // namespace yorvel::test
