// The relay client: keeps the agent connected to the relay for the life of the process, registers
// the device on every connection, hands the access code and alias to the presenter, and runs the
// sessions that the user accepts. Itself it is the supervisor: dial, back-off, and the renewal of
// the device identity between connections; the registration (kaydolma.h) and the sessions
// (oturumlar.h, oturum.h) are units of their own.
#pragma once

#include <memory>
#include <mutex>

#include "baglanti/kaydolma.h"
#include "baglanti/tasima.h"
#include "baglanti/yapilandirma.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "temel/hata.h"

namespace yorvel::baglanti {

class Gorevler;
class Oturumlar;

class Istemci {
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
  // One connection: dial, registration, the alias request, then the session loop until it ends.
  Hata birKez(const BaglamPtr& surec);
  void anahtarYenileGerekiyorsa();
  void anahtarYenile(const char* basarisizMesaj);

  // The supervisor thread's own: the configuration (only its key ring changes, on renewal),
  // "cakisma" answers since the last registration, whether the last connection registered, and
  // whether this process has made its alias request.
  Yapilandirma yap;
  int ardisikCakisma = 0;
  bool sonBaglantiKayitli = false;
  bool takmaAdIstendi = false;
  GunlukcuPtr log;
  TasimaPtr tasima;

  std::mutex yenileKilit;  // guards the two that follow; held only to read or change them
  bool yenilenecek = false;
  IptalFn baglantiIptal;

  // The running request, command and window tasks; Calistir lets them finish before it returns.
  std::shared_ptr<Gorevler> gorevler;
  std::shared_ptr<Oturumlar> oturumlar;
};

}  // namespace yorvel::baglanti
