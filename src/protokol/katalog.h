// The fixed catalogue of diagnostic commands with their parameter rules and progress texts, the
// install catalogue, and the accessors through which command handlers read their parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protokol/deger.h"
#include "temel/hata.h"

namespace yorvel::protokol {

// One command of the list in protokol/komut_listesi.def, as the protocol sees it.
struct KomutTanimi {
  std::string_view ad;
  std::string_view aciklama;
  std::string_view durumMetni;
  // Announced only when the agent can show the dialogs.
  bool pencereGerekir = false;
  // Changes the machine (installs a program, maps a drive) instead of only reading it.
  bool degistirir = false;
  // The check of its parameters (the keys it takes and their values); null when it takes none.
  Hata (*parametreDogrula)(const Harita& parametreler) = nullptr;
};

// How many commands there are; a registration announces each at most once.
inline constexpr std::size_t kKomutSayisi = 0
#define KOMUT(...) +1
#include "protokol/komut_listesi.def"
#undef KOMUT
    ;
inline constexpr std::size_t kEnCokYetenek = kKomutSayisi;

// Every command, in the order the agent announces them.
const std::vector<KomutTanimi>& KomutKatalogu();
// The entry of a name, or null for a name outside the catalogue.
const KomutTanimi* KomutTanimiBul(std::string_view ad);
bool KomutGecerli(std::string_view ad);
Hata KomutParametreDogrula(std::string_view ad, const Harita& parametreler);
// The progress text of a command, or nothing for a name outside the catalogue.
std::optional<std::string_view> KomutDurumMetni(std::string_view ad);
// The description of a command, or nothing for a name outside the catalogue.
std::optional<std::string_view> KomutAciklamasi(std::string_view ad);
// The command changes the machine (installs a program, maps a drive) instead of only reading it.
bool KomutDegistirir(std::string_view ad);

struct Paket {
  std::string Ad;
  std::string WingetID;
  std::string DogrulamaYol;
};
// The install catalogue, by its lower-case key.
std::optional<Paket> PaketBul(std::string_view anahtar);

// The integer rule: a value already held as an integer, or a finite number without a fraction.
// Texts, booleans and null never count; a whole number outside the int64 range gives nothing
// (it is never converted).
std::optional<std::int64_t> tamSayi(const Deger& deger);

std::string EkranSecimi(const Harita& p);       // "tum" or "birincil"
std::int64_t AgTaniPort(const Harita& p);       // 0 when absent or not an integer
bool AgSurucuKalici(const Harita& p);           // "kalici" if boolean, else true
std::string ProxyHostsHedef(const Harita& p);   // "hedef" if text, else ""

}  // namespace yorvel::protokol
