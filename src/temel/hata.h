// Errors as values. An empty Hata means success. An error may wrap another; the wrapped one stays
// reachable (Iceriyor) so a caller can recognise a fixed error value by identity through any number
// of wrappings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace yorvel {

class [[nodiscard]] Hata {
 public:
  Hata() noexcept = default;

  // A new error with its own identity.
  static Hata Yeni(std::string metin);
  // "once" + ic.Metin() + "sonra"; ic stays the wrapped error. Wrapping no error gives no error.
  static Hata Sar(std::string_view once, const Hata& ic, std::string_view sonra = {});

  explicit operator bool() const noexcept { return durum_ != nullptr; }
  // The full text; empty for no error.
  const std::string& Metin() const noexcept;
  // The directly wrapped error, or no error.
  Hata Ic() const;
  // The very same error value (not a wrapper of it, not an equal text).
  bool Ayni(const Hata& diger) const noexcept { return durum_ && durum_ == diger.durum_; }
  // This error or one it wraps, at any depth, is the very value `hedef`.
  bool Iceriyor(const Hata& hedef) const noexcept;

 private:
  struct Durum {
    std::string metin;
    std::shared_ptr<const Durum> ic;
  };
  explicit Hata(std::shared_ptr<const Durum> d) : durum_(std::move(d)) {}
  std::shared_ptr<const Durum> durum_;
};

}  // namespace yorvel
