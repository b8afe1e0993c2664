// The relay client: keeps the agent connected to the relay for the life of the process, registers
// the device on every connection, hands the access code and alias to the presenter, and runs the
// sessions that the user accepts.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anahtar/anahtar.h"
#include "baglanti/tasima.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "temel/hata.h"
#include "ui/arayuz.h"

namespace yorvel::komut {
class Yurutucu;
}

namespace yorvel::baglanti {
class Gorevler;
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

// "baglanti: istemci sürümü güncellenmeli": the relay wants a newer agent; Calistir stops.
const Hata& ErrGuncellemeGerekli();
// "baglanti: kod çakışması, anahtar yenilenecek": the relay saw the code twice; the key is renewed.
const Hata& ErrKodCakismasi();

class Istemci : public std::enable_shared_from_this<Istemci> {
 public:
  // A client that dials through the platform's transport.
  static std::shared_ptr<Istemci> Yeni(Yapilandirma yap);
  // A client that dials through `tasima`.
  static std::shared_ptr<Istemci> Yeni(Yapilandirma yap, TasimaPtr tasima);

  // Runs the supervisor, on the clock of `baglam`, until `baglam` ends (its error is returned) or the relay asks for an
  // update (ErrGuncellemeGerekli). Call once, on one thread. Before returning it gives the tasks
  // of its connections (already cancelled by then) up to 5 s to end.
  Hata Calistir(const BaglamPtr& baglam);

  // The user asked for a new code: the active session ends, the connection is dropped, and the
  // next connection registers under a new key pair. Any thread.
  void YeniKodIste();

  // Only Yeni can make one: the client must be owned by a shared pointer.
  class YapimAnahtari {
    explicit YapimAnahtari() = default;
    friend class Istemci;
  };
  Istemci(YapimAnahtari, Yapilandirma yap, TasimaPtr tasima);
  Istemci(const Istemci&) = delete;
  Istemci& operator=(const Istemci&) = delete;
  ~Istemci();

 private:
  // Supervisor.
  Hata birKez(const BaglamPtr& surec);
  bool bekle(const BaglamPtr& baglam, std::chrono::nanoseconds sure);
  std::chrono::nanoseconds sonrakiGeciken(std::chrono::nanoseconds d);
  void anahtarYenileGerekiyorsa();
  void anahtarYenile(const char* basarisizMesaj);

  // One message in, one message out.
  Hata yaz(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Mesaj& m);
  Hata yazPaket(const BaglamPtr& baglam, const BaglantiPtr& b, std::string_view paket);
  Beklenen<protokol::MesajPtr> oku(const BaglamPtr& baglam, const BaglantiPtr& b);

  // Registration.
  Beklenen<protokol::KayitOk> kayitOl(const BaglamPtr& baglam, const BaglantiPtr& b);
  Hata takmaAdIsteGerekiyorsa(const BaglamPtr& baglam, const BaglantiPtr& b, const std::string& kayitli);

  // Sessions.
  Hata oturumDongusu(const BaglamPtr& baglam, const BaglantiPtr& b);
  // A request that waits for the user's answer, from the moment it was read until its decision
  // is written (or the relay withdrew it).
  struct BekleyenIstek {
    std::string oturum;
    std::chrono::seconds sure{0};
    BaglamPtr baglam;  // the question's context: ends at the request's time limit or withdrawal
    IptalFn iptal;
    bool geriCekildi = false;  // under kilit
  };
  // Gives up the request's place (istekYeriAl) once its decision has been written.
  void istekIsle(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Istek& istek,
                 const std::shared_ptr<BekleyenIstek>& yer);
  // A place among the requests that wait for the user; null when all are taken.
  std::shared_ptr<BekleyenIstek> istekYeriAl(const BaglamPtr& baglam, const protokol::Istek& istek);
  // Gives the place up and ends its context; true when the relay had withdrawn the request.
  bool istekYeriBirak(const std::shared_ptr<BekleyenIstek>& yer);
  bool geriCekildi(const BekleyenIstek& yer);
  // Withdraws the waiting request of `oturum` and closes its question; false when none waits.
  bool istekGeriCek(const std::string& oturum);
  // Shows the code window again unless a session is active or a request waits for the user.
  void kodPenceresiGeriGetir();
  void fazlaIstegiReddet(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Istek& istek);
  BaglamPtr oturumAc(const BaglamPtr& baglam, const protokol::Istek& istek);
  void oturumPenceresiAc(const BaglamPtr& baglam, const BaglantiPtr& b, const std::string& oturum,
                         const BaglamPtr& oturumCtx);
  void pencereIzle(const BaglamPtr& baglam, const BaglantiPtr& b, std::string oturum,
                   BaglamPtr oturumCtx, SinyalPtr kesildi);
  // Queues a command of the connection; at most a few run at once, the rest wait in order.
  void komutSirala(const BaglamPtr& baglam, const BaglantiPtr& b, std::shared_ptr<const protokol::Komut> komut);
  void komutSirasiniIsle();
  void komutIsle(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Komut& komut);
  void oturumTemizle();
  // Ends the active session; with `yalniz` only when that is the active session's context. The
  // code window is called back when a session ended and `kodPenceresiGelsin`.
  void oturumBitir(const Baglam* yalniz, bool kodPenceresiGelsin);
  bool kilitli() const { return false; }

  // Runs `is` as a task of its own (a thread that keeps the client alive until it ends).
  void gorevBaslat(std::function<void()> is);

  Yapilandirma yap;
  int ardisikCakisma = 0;  // supervisor thread only: "cakisma" answers since the last registration
  bool sonBaglantiKayitli = false;  // supervisor thread only: the last connection registered
  GunlukcuPtr log;
  TasimaPtr tasima;

  std::mutex kilit;
  std::string aktifOturum;
  std::shared_ptr<ui::OturumPenceresi> oturumPencere;
  IptalFn oturumIptal;
  BaglamPtr oturumCtx;
  std::set<std::string> oturumKomutlar;
  std::shared_ptr<komut::Yurutucu> yurutucu;
  std::vector<std::shared_ptr<BekleyenIstek>> bekleyenIstekler;  // taken by the session loop, decision not yet written
  bool kodGizli = false;  // the code window was withdrawn for a request and not yet called back
  struct SiradakiKomut {
    BaglamPtr baglam;
    BaglantiPtr b;
    std::shared_ptr<const protokol::Komut> komut;
  };
  std::deque<SiradakiKomut> komutSirasi;  // commands waiting for a place to run, in arrival order
  int calisanKomut = 0;                   // tasks taking commands off komutSirasi

  std::mutex yenileKilit;
  bool yenilenecek = false;
  IptalFn baglantiIptal;

  std::mutex takmaAdKilit;
  bool takmaAdGonderildi = false;

  std::mutex yazKilit;

  // The running request, command and window tasks; Calistir lets them finish before it returns.
  std::shared_ptr<Gorevler> gorevler;
};

}  // namespace yorvel::baglanti
