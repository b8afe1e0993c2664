// The session side of the relay client: the session loop (the connection's only reader, which
// dispatches each message by its type), the requests before the user, and the one active session.
// It outlives connections: the code window's state and the end of a session on a new code span
// them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "baglanti/gorevler.h"
#include "baglanti/kanal.h"
#include "baglanti/oturum.h"
#include "baglanti/yapilandirma.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "temel/sinyal.h"

namespace yorvel::baglanti {

class Oturumlar : public std::enable_shared_from_this<Oturumlar> {
 public:
  // Takes from `yap` the dialogs, the code window and alias callbacks, and the executor's maker
  // (which must be set).
  Oturumlar(const Yapilandirma& yap, GunlukcuPtr log, std::shared_ptr<Gorevler> gorevler);

  // Reads the registered connection until reading fails, hands each request and command to a
  // task, and gives the reading error once the active session has ended. Supervisor thread.
  Hata Dongu(const BaglamPtr& baglanti, const KanalPtr& kanal);
  // Ends the active session and calls the code window back. Any thread.
  void Temizle();

 private:
  // A request that waits for the user's answer, from the moment it was read until its decision
  // is written (or the relay withdrew it).
  struct BekleyenIstek {
    std::string oturum;
    std::chrono::seconds sure{0};
    BaglamPtr baglam;  // the question's context: ends at the request's time limit or withdrawal
    IptalFn iptal;
    bool geriCekildi = false;  // under kilit_
  };

  void dagit(const BaglamPtr& baglanti, const KanalPtr& kanal, std::shared_ptr<const protokol::Mesaj> m);
  void komutDagit(std::shared_ptr<const protokol::Komut> komut);

  // Gives up the request's place (istekYeriBirak) once its decision has been written.
  void istekIsle(const BaglamPtr& baglanti, const KanalPtr& kanal, const protokol::Istek& istek,
                 const std::shared_ptr<BekleyenIstek>& yer);
  // A place among the requests that wait for the user; null when all are taken.
  std::shared_ptr<BekleyenIstek> istekYeriAl(const BaglamPtr& baglanti, const protokol::Istek& istek);
  // Gives the place up and ends its context; true when the relay had withdrawn the request.
  bool istekYeriBirak(const std::shared_ptr<BekleyenIstek>& yer);
  bool geriCekildi(const BekleyenIstek& yer);
  // Withdraws the waiting request of `oturum` and closes its question; false when none waits.
  bool istekGeriCek(const std::string& oturum);
  void fazlaIstegiReddet(const BaglamPtr& baglanti, Kanal& kanal, const protokol::Istek& istek);
  // Shows the code window again unless a session is active or a request waits for the user.
  void kodPenceresiGeriGetir();

  OturumPtr oturumAc(const BaglamPtr& baglanti, const KanalPtr& kanal, const protokol::Istek& istek);
  void oturumPenceresiAc(const BaglamPtr& baglanti, const KanalPtr& kanal, const OturumPtr& oturum);
  void pencereIzle(const BaglamPtr& baglanti, const KanalPtr& kanal, const OturumPtr& oturum, SinyalPtr kesildi);
  // Ends the active session; with `yalniz` only when that is the active session. The code window
  // is called back when a session ended and `kodPenceresiGelsin`.
  void oturumBitir(const Oturum* yalniz, bool kodPenceresiGelsin);

  const ui::ArayuzPtr arayuz_;  // may be absent
  const bool icAgIzin_;
  const std::function<void(bool)> kodPencere_;                            // may be empty
  const std::function<void(const protokol::TakmaAdSonuc&)> takmaAdSonuc_;  // may be empty
  const std::function<std::shared_ptr<komut::Yurutucu>(bool)> yurutucuUret_;
  const GunlukcuPtr log_;
  const std::shared_ptr<Gorevler> gorevler_;

  std::mutex kilit_;  // guards what follows; held only to read or change it
  OturumPtr aktif_;
  std::vector<std::shared_ptr<BekleyenIstek>> bekleyenIstekler_;  // taken by the loop, decision not yet written
  bool kodGizli_ = false;  // the code window was withdrawn for a request and not yet called back
};

}  // namespace yorvel::baglanti
