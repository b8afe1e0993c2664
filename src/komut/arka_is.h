// Waiting for a blocking system call that cannot itself be cancelled (the system resolver): the
// call runs on a worker of its own, and the caller stops waiting when its context ends. The worker
// then finishes on its own and its result is dropped.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "temel/baglam.h"
#include "temel/beklenen.h"
#include "temel/is_parcacigi.h"
#include "temel/sinyal.h"

namespace yorvel::komut {

template <class T>
Beklenen<T> arkadaBekle(const BaglamPtr& baglam, std::string_view ne, std::function<Beklenen<T>()> is) {
  struct Ortak {
    std::mutex kilit;
    std::optional<Beklenen<T>> sonuc;
    SinyalPtr bitti = Sinyal::Yeni();
  };
  auto ortak = std::make_shared<Ortak>();
  std::function<void()> gorev = [ortak, is = std::move(is)] {
    auto r = is();
    {
      std::lock_guard k(ortak->kilit);
      ortak->sonuc.emplace(std::move(r));
    }
    ortak->bitti->Ver();
  };
  if (!AyrikBaslat(gorev)) return Hata::Yeni("komut: " + std::string(ne) + ": iş parçacığı başlatılamadı");
  while (!ortak->bitti->Verildi() && !baglam->Bitti()) {
    HerhangiBiriniBekle({ortak->bitti, baglam->Bitis()}, std::chrono::hours(1));
  }
  if (ortak->bitti->Verildi()) {
    std::lock_guard k(ortak->kilit);
    return std::move(*ortak->sonuc);
  }
  return Hata::Sar("komut: " + std::string(ne) + ": ", baglam->Neden());
}

}  // namespace yorvel::komut
