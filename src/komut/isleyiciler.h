// The handlers of the commands, one per command name. Each receives an executor whose services it
// reads, the command's context and the command (its parameters already checked by the catalogue),
// and returns the command's records.
#pragma once

#include <vector>

#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

using Isleyici = std::vector<protokol::Sonuc> (*)(Yurutucu& yurutucu, const BaglamPtr& baglam,
                                                  const protokol::Komut& komut);

// The handler of a command name, or null when this executor has none.
Isleyici IsleyiciBul(std::string_view komutAdi);

// A record with the command's identifiers and nothing else filled in.
protokol::Sonuc bosSonuc(const protokol::Komut& komut);
// A failed record: Ok false with the short code `kod`, no findings, no summary.
protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod);

std::vector<protokol::Sonuc> sistemBilgisiIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k);
std::vector<protokol::Sonuc> agTaniIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k);

}  // namespace yorvel::komut
