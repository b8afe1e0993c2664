// A result or an error, never both.
#pragma once

#include <cassert>
#include <optional>
#include <utility>

#include "temel/hata.h"

namespace yorvel {

template <class T>
class [[nodiscard]] Beklenen {
 public:
  // Holding a value leaves hata_ empty, and Tamam reports that as success. Both constructors are
  // implicit, so a function can return either a T or a Hata directly.
  Beklenen(T deger) : deger_(std::move(deger)) {}  // NOLINT: implicit by design
  Beklenen(Hata hata) : hata_(std::move(hata)) { assert(hata_); }  // NOLINT

  bool Tamam() const noexcept { return !hata_; }
  explicit operator bool() const noexcept { return Tamam(); }

  const Hata& hata() const noexcept { return hata_; }
  T& operator*() & { assert(deger_); return *deger_; }
  const T& operator*() const& { assert(deger_); return *deger_; }
  T&& operator*() && { assert(deger_); return std::move(*deger_); }
  T* operator->() { assert(deger_); return &*deger_; }
  const T* operator->() const { assert(deger_); return &*deger_; }

 private:
  // Filled only by the value constructor; the dereference operators assert on it, so check Tamam
  // first.
  std::optional<T> deger_;
  Hata hata_;
};

}  // namespace yorvel
