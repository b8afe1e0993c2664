// The state file earlier relays kept in the data folder (durum.json): read once, to import it.
#pragma once

#include <string>
#include <string_view>

#include "relay/cekirdek/durum.h"

namespace yorvel::relay {

// The file's text and back. DurumCoz checks every field and the uniqueness of codes and aliases,
// and refuses a code that does not follow from the secret and the key. DurumMetni writes the same
// format earlier relays wrote.
std::string DurumMetni(const Durum& durum);
Beklenen<Durum> DurumCoz(std::string_view metin);

}  // namespace yorvel::relay
