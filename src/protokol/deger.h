// A JSON value as it travels inside the maps of the protocol ("parametreler", "alanlar"): null,
// boolean, number, text, list or nested map. Decoded numbers are always 64-bit floats; values the
// agent builds itself may also be whole numbers (Tam), which are written without a fraction.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace yorvel::protokol {

struct Deger;
using Liste = std::vector<Deger>;
// Keys in ascending byte order, as they are written on the wire.
using Harita = std::map<std::string, Deger>;

struct Deger {
  using Bos = std::monostate;
  std::variant<Bos, bool, double, std::int64_t, std::string, Liste, Harita> v;

  Deger() = default;
  Deger(std::nullptr_t) {}
  Deger(bool b) : v(b) {}
  Deger(double d) : v(d) {}
  Deger(std::int64_t i) : v(i) {}
  Deger(int i) : v(static_cast<std::int64_t>(i)) {}
  Deger(std::string s) : v(std::move(s)) {}
  Deger(const char* s) : v(std::string(s)) {}
  Deger(Liste l) : v(std::move(l)) {}
  Deger(Harita h) : v(std::move(h)) {}

  bool BosMu() const { return std::holds_alternative<Bos>(v); }
  const bool* Mantik() const { return std::get_if<bool>(&v); }
  const std::string* Metin() const { return std::get_if<std::string>(&v); }
  const double* Sayi() const { return std::get_if<double>(&v); }
  const std::int64_t* Tam() const { return std::get_if<std::int64_t>(&v); }
  const Liste* Dizi() const { return std::get_if<Liste>(&v); }
  const Harita* Nesne() const { return std::get_if<Harita>(&v); }

  friend bool operator==(const Deger&, const Deger&) = default;
};

}  // namespace yorvel::protokol
