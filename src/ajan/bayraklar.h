// The command line of the agent: ten flags, written with one or two dashes. A text flag takes its
// value after "=" or as the next argument; a boolean flag is set bare or takes a boolean after "=".
// Parsing stops at the first argument that is not a flag, or after "--".
#pragma once

#include <string>
#include <vector>

namespace yorvel::ajan {

struct Secenekler {
  std::string relay;  // the default relay address unless given
  bool kur = false;
  bool kod = false;
  std::string anahtarDosya;
  bool icAgIzin = false;
  bool yeniKod = false;
  bool surum = false;
  bool otomatikBaslat = false;
  std::string takmaAd;
  bool takmaAdSil = false;
};

struct Ayristirma {
  enum Durum { Tamam, Yardim, Hatali };
  Durum durum = Tamam;
  Secenekler secenekler;
  std::string hata;  // the error line (without line end) when Hatali
};

// `argumanlar` are the arguments after the program name.
Ayristirma SecenekleriAyristir(const std::vector<std::string>& argumanlar);

// The flags of `s` that only a starting agent applies (a new code, the alias, the setup key, the
// inner-network permission), as written on the command line; a second start cannot pass them on.
std::vector<std::string> birakilanBayraklar(const Secenekler& s);

// The usage listing, ending in a line end.
std::string KullanimMetni();

// "wss://<default host>/vori/ws".
std::string VarsayilanRelayAdresi();

}  // namespace yorvel::ajan
