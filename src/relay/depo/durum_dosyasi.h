// The state as a small JSON file in the data folder.
#pragma once

#include <string>
#include <string_view>

#include "relay/cekirdek/durum.h"

namespace yorvel::relay {

// The file's text and back. DurumCoz checks every field and the uniqueness of codes and aliases,
// and refuses a code that does not follow from the secret and the key.
std::string DurumMetni(const Durum& durum);
Beklenen<Durum> DurumCoz(std::string_view metin);

// The state file at a fixed path. Reading a missing file makes a new state and writes it, and says
// so through `yeni`.
class DurumDosyasi : public DurumDeposu {
 public:
  explicit DurumDosyasi(std::string yol) : yol_(std::move(yol)) {}
  Beklenen<Durum> Yukle(bool* yeni = nullptr) const override;
  Hata Kaydet(const Durum& durum) const override;
  const std::string& Yol() const { return yol_; }

 private:
  std::string yol_;
};

}  // namespace yorvel::relay
