// vori-operator's pieces: a small HTTP client for the relay's operator API and the text form of
// the events it prints.
#pragma once

#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::relay {

struct ApiYaniti {
  int durum = 0;
  std::string govde;
};

class ApiIstemcisi {
 public:
  // `adres` is "http://HOST:PORT".
  ApiIstemcisi(std::string adres, std::string jeton) : adres_(std::move(adres)), jeton_(std::move(jeton)) {}
  Beklenen<ApiYaniti> Iste(std::string_view yontem, std::string_view yol, std::string govde = {}) const;

 private:
  std::string adres_, jeton_;
};

// One event of the stream as one line of text (without its line end). A screenshot's image is saved
// as a PNG file in `klasor` and its path shown in place of the data.
Beklenen<std::string> OlaySatiri(std::string_view olayJson, const std::string& klasor);

// key=value with the value quoted when it holds a blank, '=', '"' or a control character.
std::string AnahtarDeger(std::string_view anahtar, std::string_view deger);

}  // namespace yorvel::relay
