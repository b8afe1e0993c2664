// The access-code presenter: keeps the access code (and the alias) in front of the user, one
// window at a time, from a loop of its own. The relay client feeds it through callbacks; the
// window's buttons ask for a new code or close the program.
//
// While a request or a session is on screen (from `pencere(false)` to `pencere(true)`) the window
// stays away: nothing offered meanwhile is shown, and `pencere(true)` brings back the latest code.
// A new registration (`kodGeldi`) ends such a pause too, since the connection that carried the
// request or session is gone by then.
//
// While the relay cannot be reached the window shows no code but why it cannot connect: from the
// first failure after a registered connection dropped, and when no registration has succeeded
// within kBaglanmaBeklemesi of the start. The next registration brings the code back.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <string_view>
#include <thread>

#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "ui/arayuz.h"

namespace yorvel::ajan {

class kodYonetici {
 public:
  static constexpr std::size_t kKuyrukKapasitesi = 4;
  static constexpr std::chrono::seconds kBaglanmaBeklemesi{10};

  // `arayuz` and `log` may be null; `konsol` also prints codes and aliases to standard output.
  kodYonetici(ui::ArayuzPtr arayuz, bool konsol, GunlukcuPtr log);
  // Ends the loop (if it runs) and waits for it.
  ~kodYonetici();
  kodYonetici(const kodYonetici&) = delete;
  kodYonetici& operator=(const kodYonetici&) = delete;

  // What the "new code" button does (the client's YeniKodIste); may stay unset.
  void istemciAta(std::function<void()> yeniKodIste);
  // What the "close" button does: ends the process context.
  void cikisAta(IptalFn cikis);

  // Starts the window loop once, when dialogs are usable; returns at once.
  void baslat(const BaglamPtr& baglam);

  // Relay client callbacks; none of them blocks.
  void kodGeldi(const std::string& kod);
  void takmaAdGeldi(const std::string& takmaAd);
  void takmaAdSonuc(const protokol::TakmaAdSonuc& sonuc);
  void pencere(bool goster);
  // A connection failed for `neden` (plain words); `koptu` when it had registered.
  void baglantiSorunu(const std::string& neden, bool koptu);
  // Wake-up from a second start: the window comes back in front with the last code (after the
  // pause, if a request or session is on screen).
  void yenidenGoster();

  // The text handed to the window for `kod`.
  std::string gosterimMetni(std::string_view kod) const;

 private:
  // What the window is offered: a code, or the reason the relay cannot be reached.
  struct Teklif {
    bool baglantiYok = false;
    std::string deger;
  };
  void sun(Teklif t);  // non-blocking: dropped when the queue is full or while paused
  void kuyruguBosalt();
  // What the window should show now; false when there is nothing yet. adKilit_ held.
  bool guncelTeklifKilitli(Teklif& t) const;
  std::string teklifMetniKilitli(const Teklif& t) const;  // adKilit_ held
  void baglanmaBekle(const BaglamPtr& baglam);
  // Offers the last code and closes the window that was on screen, so the new one takes its place.
  // With `degisirse`, only when the window's text would change.
  void yenile(bool degisirse);
  void dongu(const BaglamPtr& baglam);
  std::string metinKilitli(std::string_view kod) const;  // adKilit_ held

  ui::ArayuzPtr arayuz_;
  bool konsol_;
  GunlukcuPtr log_;

  std::mutex kuyrukKilit_;
  std::condition_variable kuyrukKosul_;
  std::deque<Teklif> kanal_;
  bool dur_ = false;

  std::once_flag baslatma_;
  std::thread donguIs_;
  std::thread zamanlayici_;
  IptalFn donguIptal_;

  mutable std::mutex adKilit_;
  std::string takmaAd_;
  std::string sonKod_;
  IptalFn pencereIptal_;
  std::string ekrandaki_;  // the text of the window now on screen
  bool gizli_ = false;     // paused by pencere(false)
  bool kayitOldu_ = false;   // a registration succeeded since the start
  bool baglantiYok_ = false;  // the relay cannot be reached: no code is shown
  std::string sorun_;         // the last reason given to baglantiSorunu
  std::function<void()> yeniKodIste_;
  IptalFn cikis_;
};

// One presenter per process.
std::shared_ptr<kodYonetici> yeniKodYonetici(ui::ArayuzPtr arayuz, bool konsol, GunlukcuPtr log);

}  // namespace yorvel::ajan
