// Cancellation contexts. Contexts form a tree: ending one (by its cancel function, its deadline or
// its parent's end) ends every context beneath it. Every blocking call takes one. A tree lives on
// the clock of its root: its deadlines and waits are read on that clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "temel/hata.h"
#include "temel/saat.h"
#include "temel/sinyal.h"

namespace yorvel {

class Baglam;
using BaglamPtr = std::shared_ptr<Baglam>;
using IptalFn = std::function<void()>;  // may be called any number of times, from any thread

// The reasons a context ends, recognised by identity.
const Hata& ErrIptal();      // "baglam: iptal edildi"
const Hata& ErrSureDoldu();  // "baglam: süre doldu"

class Baglam {
 public:
  using An = Saat::An;
  using Sure = Saat::Sure;

  // The root: never ends. Its tree lives on `saat`.
  static BaglamPtr Arka(SaatPtr saat = GercekSaat());
  // A child that ends when `iptal` is called or the parent ends.
  static std::pair<BaglamPtr, IptalFn> Iptalli(const BaglamPtr& ust);
  // A child that also ends at the deadline (the earlier of the parent's and its own).
  static std::pair<BaglamPtr, IptalFn> Sureli(const BaglamPtr& ust, Sure sure);

  bool Bitti() const { return bitis_->Verildi(); }
  // No error while the context runs; ErrIptal() or ErrSureDoldu() once it has ended.
  Hata Neden() const;
  std::optional<An> SonTarih() const { return sonTarih_; }
  // Time left until the deadline (never negative), if there is one.
  std::optional<Sure> Kalan() const;

  // The clock of its tree.
  const SaatPtr& Saati() const { return saat_; }
  // Waits, on the clock of its tree, until the context ends or `sure` passes; true when it ended.
  bool Bekle(Sure sure) const { return !saat_->Bekle(bitis_, sure); }
  void Bekle() const { bitis_->Bekle(); }
  // The one-shot signal raised when the context ends, to wait on together with others.
  const SinyalPtr& Bitis() const { return bitis_; }
  // Calls `f` once when the context ends (at once if it has); removed when the handle goes.
  [[nodiscard]] Sinyal::Abonelik BitinceCagir(std::function<void()> f) {
    return bitis_->VerilinceCagir(std::move(f));
  }

  Baglam() = default;
  Baglam(const Baglam&) = delete;
  Baglam& operator=(const Baglam&) = delete;

 private:
  static std::pair<BaglamPtr, IptalFn> cocuk(const BaglamPtr& ust,
                                             std::optional<An> son);
  void bitir(const Hata& neden);

  SaatPtr saat_ = GercekSaat();
  SinyalPtr bitis_ = Sinyal::Yeni();
  std::optional<An> sonTarih_;
  BaglamPtr ust_;  // keeps the parent (and so the chain of cancellation) alive
  mutable std::mutex kilit_;
  Hata neden_;
  std::vector<std::weak_ptr<Baglam>> cocuklar_;
};

}  // namespace yorvel
