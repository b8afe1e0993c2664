// A request to the API handler as the server would hand it over, the fields a test leaves out empty.
#pragma once

#include <string>

#include "relay/api/api_isleyici.h"

namespace yorvel::relay::test {

inline ApiIstek ApiIstegi(std::string yontem, std::string hedef, std::string govde = {}, std::string yetki = {}) {
  ApiIstek i;
  i.yontem = std::move(yontem);
  i.hedef = std::move(hedef);
  i.govde = std::move(govde);
  i.yetki = std::move(yetki);
  i.adres = "127.0.0.1";
  return i;
}

}  // namespace yorvel::relay::test
