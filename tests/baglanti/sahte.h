// In-memory stand-ins for everything around the relay client: a transport whose connections are
// two queues, a scripted relay end, a clock that records the back-off and can run the time limits
// faster, and a logger that keeps its lines; the dialogs and the command reader that can hold a
// command until the test lets it go are the suites' common ones (tests/ortak).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "anahtar/anahtar.h"
#include "baglanti/istemci.h"
#include "baglanti/tasima.h"
#include "komut/yurutucu.h"
#include "ortak/gecici_dizin.h"
#include "ortak/gunluk_yakalayici.h"
#include "ortak/olaylar.h"
#include "ortak/sahte_arayuz.h"
#include "ortak/sahte_saat.h"
#include "ortak/sahte_sistem.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"
#include "temel/gunluk.h"
#include "ui/arayuz.h"

namespace yorvel::baglanti::test {

using yorvel::test::CevapsizBekle;
using yorvel::test::GeciciDizin;
using yorvel::test::Olaylar;
using yorvel::test::OrtakOlaylar;
using yorvel::test::SahteArayuz;
using yorvel::test::SahtePencere;
using yorvel::test::SahteSistem;

// Upper bound of every wait in the tests; reached only when something is broken.
inline constexpr std::chrono::seconds kUzun{10};

// One direction of a connection.
class Kuyruk {
 public:
  void Koy(Cerceve c);
  // The next frame; an error when `baglam` ends (wrapping its reason), the queue is closed, or
  // `enCok` passes.
  Beklenen<Cerceve> Al(const BaglamPtr& baglam, std::chrono::nanoseconds enCok);
  void Kapat();
  bool Kapali();
  bool Bos();

 private:
  // Shared with the wake-up call of a waiting Al, which may still run after the queue has gone.
  struct Ic {
    std::mutex kilit;
    std::condition_variable kosul;
    std::deque<Cerceve> cerceveler;
    bool kapali = false;
  };
  std::shared_ptr<Ic> ic_ = std::make_shared<Ic>();
};

struct Hat {
  Kuyruk ajana;
  Kuyruk relaye;
  std::atomic<bool> kapandi{false};
  void Kapat();

  using YazildiFn = std::function<void(const std::string&)>;
  using YazmaHatasiFn = std::function<Hata(const std::string&)>;
  // Called on the writer's thread after a frame has been queued for the relay.
  void YazildiAyarla(YazildiFn f);
  // Decides per frame whether the agent's write fails.
  void YazmaHatasiAyarla(YazmaHatasiFn f);
  std::pair<YazildiFn, YazmaHatasiFn> Kancalar();

 private:
  std::mutex kilit_;
  YazildiFn yazildi_;
  YazmaHatasiFn yazmaHatasi_;
};

// The agent's end of an in-memory connection.
class BellekBaglanti final : public Baglanti {
 public:
  explicit BellekBaglanti(std::shared_ptr<Hat> hat) : hat_(std::move(hat)) {}
  ~BellekBaglanti() override { hat_->Kapat(); }
  void OkumaSiniri(std::size_t bayt) override { sinir_ = bayt; }
  Beklenen<Cerceve> Oku(const BaglamPtr& baglam) override;
  Hata Yaz(const BaglamPtr& baglam, std::string_view veri) override;
  void Kapat() override { hat_->Kapat(); }

 private:
  std::shared_ptr<Hat> hat_;
  std::atomic<std::size_t> sinir_{kEnBuyukMesaj};
};

// The relay's end of one connection.
class RelayUcu {
 public:
  explicit RelayUcu(std::shared_ptr<Hat> hat) : hat_(std::move(hat)) {}
  // The agent's next message, decoded; null (and a test failure) when none comes.
  protokol::MesajPtr Al();
  template <class T>
  std::unique_ptr<T> Bekle() {
    auto m = Al();
    if (!m) return nullptr;
    auto* t = dynamic_cast<T*>(m.get());
    if (!t) {
      ADD_FAILURE() << "beklenmeyen mesaj: " << m->MesajTipi();
      return nullptr;
    }
    m.release();
    return std::unique_ptr<T>(t);
  }
  void Gonder(const protokol::Mesaj& m);
  void GonderHam(std::string veri, CerceveTipi tip = CerceveTipi::Metin);
  // Whether the agent closed the connection, waiting up to kUzun for it.
  bool KapanmasiniBekle();
  void Kopar() { hat_->Kapat(); }
  Hat& hat() { return *hat_; }

 private:
  std::shared_ptr<Hat> hat_;
};

class BellekTasima final : public Tasima {
 public:
  Beklenen<BaglantiPtr> Bagla(const BaglamPtr& baglam, std::string_view url) override;
  // The relay end of the next connection; null (and a test failure) when none is dialled.
  std::shared_ptr<RelayUcu> Kabul();
  // The next `n` dials fail.
  void Basarisiz(int n);
  int AramaSayisi();
  std::vector<std::string> Adresler();

 private:
  std::mutex kilit_;
  std::condition_variable kosul_;
  std::deque<std::shared_ptr<RelayUcu>> bekleyen_;
  int basarisiz_ = 0;
  int arama_ = 0;
  std::vector<std::string> adresler_;
};

// The relay's side of a successful registration: checks the signature over the challenge with the
// host `host` and answers with `kod` and `takmaAd`. Gives the agent's Kayit.
std::unique_ptr<protokol::Kayit> Kaydet(RelayUcu& relay, const std::string& host, const std::string& kod,
                                        const std::string& takmaAd = "");

using SahteSaat = yorvel::test::SahteSaat;

// A temporary key directory with a key ring in it, removed at the end.
class GeciciAnahtarlik {
 public:
  GeciciAnahtarlik();
  GeciciDizin kok{"yorvel-baglanti"};
  std::shared_ptr<const anahtar::Anahtarlik> halka;
  std::string dizin;
};

// A client wired to all the fakes, its supervisor running on a thread of its own, on the test's
// clock: its back-off waits pass at once (moving the clock on), its time limits end only when the
// test moves the clock past them.
class Duzenek {
 public:
  Duzenek();
  ~Duzenek();
  // Builds the client from `yap` and starts Calistir.
  void Baslat();
  // Ends the process context and gives Calistir's result.
  Hata Durdur();
  // Waits for Calistir to return by itself.
  Hata Sonuc();

  // Dial, registration with `kod`, and the relay end of the connection.
  std::shared_ptr<RelayUcu> BaglanKaydol(const std::string& kod = "123456", const std::string& takmaAd = "");

  std::vector<std::string> Kodlar();
  std::vector<bool> KodPencereleri();
  // Each connection problem reported, as "koptu: " (for a drop) and the reason.
  std::vector<std::string> Sorunlar();
  std::vector<std::string> TakmaAdlar();
  std::vector<protokol::TakmaAdSonuc> TakmaAdSonuclari();

  static constexpr const char* kHost = "relay.test";
  GeciciAnahtarlik anahtar;
  std::shared_ptr<BellekTasima> tasima = std::make_shared<BellekTasima>();
  std::shared_ptr<SahteArayuz> arayuz = std::make_shared<SahteArayuz>();
  std::shared_ptr<SahteSaat> saat = std::make_shared<SahteSaat>();
  std::shared_ptr<SahteSistem> sistem = std::make_shared<SahteSistem>();
  // Further services of every session's executor (the system reader is always there); set before Baslat.
  komut::Servisler servisler;
  yorvel::test::GunlukYakalayici gunluk;
  std::vector<double> rastgele{0.5};
  Yapilandirma yap;
  std::shared_ptr<Istemci> istemci;

 private:
  BaglamPtr surec_;
  IptalFn durdur_;
  std::thread calisan_;
  std::mutex kilit_;
  bool bitti_ = false;
  Hata sonuc_;
  std::size_t rastgeleSira_ = 0;
  std::vector<std::string> kodlar_;
  std::vector<bool> kodPencereleri_;
  std::vector<std::string> sorunlar_;
  std::vector<std::string> takmaAdlar_;
  std::vector<protokol::TakmaAdSonuc> takmaAdSonuclari_;
};

}  // namespace yorvel::baglanti::test
