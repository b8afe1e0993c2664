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
  // `adres` is "http://HOST:PORT" or "https://HOST:PORT". Over HTTPS the relay's certificate must
  // chain to `ca` (a PEM file; empty: the system's trusted authorities) and name HOST.
  ApiIstemcisi(std::string adres, std::string jeton, std::string ca = {})
      : adres_(std::move(adres)), jeton_(std::move(jeton)), ca_(std::move(ca)) {}
  Beklenen<ApiYaniti> Iste(std::string_view yontem, std::string_view yol, std::string govde = {}) const;

 private:
  std::string adres_, jeton_, ca_;
};

// A personal token from the file `yol`: its first line. A file that anyone but its owner may read or
// write is refused (chmod 600), as the token in it drives sessions.
Beklenen<std::string> JetonDosyasiOku(const std::string& yol);

// One event of the stream as one line of text (without its line end). A screenshot's image is saved
// as a PNG file in `klasor` and its path shown in place of the data.
Beklenen<std::string> OlaySatiri(std::string_view olayJson, const std::string& klasor);

// key=value with the value quoted when it holds a blank, '=', '"' or a control character.
std::string AnahtarDeger(std::string_view anahtar, std::string_view deger);

}  // namespace yorvel::relay
