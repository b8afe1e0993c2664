// The records every handler starts from, and the handler of a command that reads the machine through
// one service of the executor: absent service → "desteklenmiyor", otherwise its logic function.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

// A record with the command's identifiers and nothing else filled in.
protokol::Sonuc bosSonuc(const protokol::Komut& komut);
// A failed record: Ok false with the short code `kod`, no findings, no summary.
protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod);

// The handler over service `Servis`; `Yap` is the command's logic, taking the service and the command
// (and between them the context, or only the context's clock, when it needs one), giving one record
// or several.
template <class Servis, auto Yap>
std::vector<protokol::Sonuc> servisleIsle(Yurutucu& y, const BaglamPtr& baglam, const protokol::Komut& komut) {
  const auto servis = y.servisler().template Al<Servis>();
  if (!servis) return {hataliSonuc(komut, "desteklenmiyor")};
  if constexpr (std::is_invocable_v<decltype(Yap), Servis&, const protokol::Komut&>) {
    return std::vector<protokol::Sonuc>{Yap(*servis, komut)};
  } else if constexpr (std::is_invocable_v<decltype(Yap), Servis&, const Saat&, const protokol::Komut&>) {
    return {Yap(*servis, KomutSaati(baglam), komut)};
  } else if constexpr (std::is_same_v<decltype(Yap(*servis, baglam, komut)), protokol::Sonuc>) {
    return {Yap(*servis, baglam, komut)};
  } else {
    return Yap(*servis, baglam, komut);
  }
}

// Puts this platform's service `Yerel()` in, when this platform has one.
template <class Servis, auto Yerel>
void servisKur(Servisler& servisler) {
  if (std::shared_ptr<Servis> servis = Yerel()) servisler.Koy<Servis>(std::move(servis));
}

}  // namespace yorvel::komut
