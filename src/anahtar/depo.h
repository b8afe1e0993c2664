// Inside the key store: the services a ring works with, and the entry points that take them, so a
// test can run the store over a file system of its own.
#pragma once

#include <memory>
#include <string>

#include "anahtar/anahtar.h"
#include "anahtar/anahtar_dosyalari.h"
#include "anahtar/koruma.h"

namespace yorvel::anahtar::ic {

struct Hizmetler {
  std::shared_ptr<Dosyalar> dosyalar;
  std::shared_ptr<Koruyucu> koruyucu;
};

// The real file system and protection of this platform.
std::shared_ptr<const Hizmetler> YerelHizmetler();

Beklenen<std::shared_ptr<const Anahtarlik>> Yukle(const std::string& dizin,
                                                  std::shared_ptr<const Hizmetler> hizmetler);
Beklenen<std::shared_ptr<const Anahtarlik>> Yenile(const std::string& dizin,
                                                   std::shared_ptr<const Hizmetler> hizmetler);

// The body of VarsayilanDizin, per platform.
Beklenen<std::string> VarsayilanDizin();

}  // namespace yorvel::anahtar::ic
