// One accepted session: its identifier, its context (a child of the connection's), the command
// names its request approved, its executor, its window, and the tasks of its commands.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "baglanti/gorevler.h"
#include "baglanti/kanal.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "ui/arayuz.h"

namespace yorvel::komut {
class Yurutucu;
}

namespace yorvel::baglanti {

class Oturum : public std::enable_shared_from_this<Oturum> {
 public:
  // What the session's commands need around them.
  struct Cevre {
    BaglamPtr baglanti;  // the connection's context: results are written under it
    KanalPtr kanal;
    ui::ArayuzPtr arayuz;  // may be absent
    GunlukcuPtr log;
    std::shared_ptr<Gorevler> gorevler;  // the command tasks run in it
  };

  // The session of the accepted `istek`, running its commands on `yurutucu`.
  Oturum(Cevre cevre, const protokol::Istek& istek, std::shared_ptr<komut::Yurutucu> yurutucu);
  Oturum(const Oturum&) = delete;
  Oturum& operator=(const Oturum&) = delete;

  const std::string& Kimlik() const { return kimlik_; }
  const BaglamPtr& Baglami() const { return baglam_; }

  // Makes `pencere` the session's window; false once the session has ended (the window is then
  // the caller's to close).
  bool PencereAl(std::shared_ptr<ui::OturumPenceresi> pencere);
  // Ends the session: its context, and every command under it, is cancelled and its window
  // closed. Any thread; only the first call does anything.
  void Bitir();

  // A command of this session: at most four run at once, each on a task of its own; the rest wait
  // in order. One more than 256 waiting is refused at once, on the caller's thread.
  void KomutAl(std::shared_ptr<const protokol::Komut> komut);

 private:
  void sirayiIsle();
  void komutIsle(const protokol::Komut& komut);
  Hata yaz(const protokol::Mesaj& m) { return cevre_.kanal->Yaz(cevre_.baglanti, m); }
  void retYaz(const protokol::Sonuc& ret, const protokol::Komut& komut);

  const Cevre cevre_;
  const std::string kimlik_;
  const std::set<std::string> onayli_;  // the names the request listed
  const std::shared_ptr<komut::Yurutucu> yurutucu_;
  BaglamPtr baglam_;
  IptalFn iptal_;

  std::mutex kilit_;  // guards what follows; held only to read or change it
  bool bitti_ = false;
  std::shared_ptr<ui::OturumPenceresi> pencere_;
  std::deque<std::shared_ptr<const protokol::Komut>> sira_;  // waiting for a place, in arrival order
  int calisan_ = 0;                                          // tasks taking commands off sira_
};

using OturumPtr = std::shared_ptr<Oturum>;

}  // namespace yorvel::baglanti
