// What the agent hands the relay client: the relay, the device's identity and description, the
// dialogs, and the callbacks through which the client reports codes, aliases and problems.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anahtar/anahtar.h"
#include "protokol/mesaj.h"
#include "temel/gunluk.h"
#include "ui/arayuz.h"

namespace yorvel::komut {
class Yurutucu;
}

namespace yorvel::baglanti {

struct Yapilandirma {
  std::string RelayURL;
  std::shared_ptr<const anahtar::Anahtarlik> Anahtarlik;
  ui::ArayuzPtr Arayuz;  // may be absent
  std::string Platform;
  std::string Ad;
  std::string Surum;
  std::vector<std::string> Yetenekler;
  bool UI = false;
  bool IcAgIzin = false;
  std::function<void(const std::string& kod)> KodGeldi;        // may be empty
  std::function<void(bool goster)> KodPencere;                 // may be empty
  // A connection failed (`koptu`: one that had registered) and the next is on its way; `neden` is
  // the reason in plain words (BaglantiSorunuMetni). May be empty.
  std::function<void(const std::string& neden, bool koptu)> BaglantiSorunu;
  GunlukcuPtr Gunlukcu;                                        // absent: the process logger
  std::string TakmaAd;
  bool TakmaAdSil = false;
  std::function<void(const std::string& takmaAd)> TakmaAdGeldi;         // may be empty
  std::function<void(const protokol::TakmaAdSonuc&)> TakmaAdSonuc;      // may be empty

  // Services with real defaults when left empty. The time limits and back-off waits run on the
  // clock of the context given to Calistir.
  std::function<double()> Rastgele;   // uniform in [0, 1) for the back-off jitter
  // Makes the executor of a new session (komut::YeniYurutucu).
  std::function<std::shared_ptr<komut::Yurutucu>(bool icAgIzin)> YurutucuUret;
};

}  // namespace yorvel::baglanti
