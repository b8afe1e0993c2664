// "ag_surucu_esle": connects a network share to a drive letter for the signed-in user. A letter
// that is connected already is only reported; otherwise the mapping runs on a worker of its own,
// and the command stops waiting for it when its context ends. Windows only: Linux has no drive
// letters and answers "desteklenmiyor".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

class SurucuServisi {
 public:
  virtual ~SurucuServisi() = default;
  // The share the local device ("X:") is connected to, or nothing when it is not connected (or
  // remembered but unavailable, or unreadable).
  virtual std::optional<std::string> MevcutBaglanti(const std::string& yerelAd) = 0;
  // Connects the device to the share with the user's own credentials; `kalici` also remembers it
  // for later logons. The system's error number, 0 on success. May block for a long time.
  virtual std::uint32_t Bagla(const std::string& yerelAd, const std::string& uzakAd, bool kalici) = 0;
};

// The service of this platform; none on Linux.
std::shared_ptr<SurucuServisi> YerelSurucuServisi();

// The reason word of a mapping error number: the fixed table, else "hata_<number>".
std::string surucuHataNedeni(std::uint32_t hata);
// Whether two share names are the same once trailing backslashes are gone, regardless of case.
bool ayniPaylasim(std::string_view a, std::string_view b);

class AgServisi;

// Why the share's server may not be connected to, "" when it may: a share belongs to the
// organisation's network, and Windows hands the user's network credentials to whatever server it
// names. The server (a name, an IPv4 literal, or a Windows IPv6-literal name) is resolved with `ag`;
// every address it gives must be private: "sunucu_yasak" when one is loopback, link-local,
// multicast, unspecified or an instance-metadata address, "sunucu_internette" when one is on the
// public internet, "sunucu_bulunamadi" when it resolves to nothing (or there is no resolver).
std::string sunucuEngeli(AgServisi* ag, const BaglamPtr& baglam, std::string_view yol);

// The second confirmation: what it is about (share and letter, also logged), and the question.
std::string agSurucuKonusu(const protokol::Harita& parametreler);
std::string agSurucuSorusu(const protokol::Harita& parametreler);
// What stops the mapping before its question is asked: no mapping service ("desteklenmiyor"), or
// the server's refusal (sunucuEngeli); "" when nothing does.
std::string agSurucuEngeli(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k);

// The one record of "ag_surucu_esle".
protokol::Sonuc agSurucuEsle(const std::shared_ptr<SurucuServisi>& servis, const BaglamPtr& baglam,
                             const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi agSurucuEsleKomutu;

}  // namespace yorvel::komut
