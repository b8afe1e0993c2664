// The relay's core, without sockets: registration of devices (challenge, signature, access code),
// aliases, and the routing of requests, decisions, commands and results between the operator and
// the devices. The transport hands it each connection's frames; the operator API calls it directly.
// Every method is safe to call from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protokol/deger.h"
#include "protokol/mesaj.h"
#include "relay/cekirdek/arka_yazici.h"
#include "relay/cekirdek/denetim_notu.h"
#include "relay/cekirdek/durum.h"
#include "relay/cekirdek/gecmis.h"
#include "relay/cekirdek/olcum.h"
#include "relay/cekirdek/olay.h"
#include "temel/beklenen.h"
#include "temel/gunluk.h"
#include "temel/saat.h"

namespace yorvel::relay {

// One device connection as the core sees it. Both calls only queue work for the transport: they
// must not block and must not call back into the core (the core calls them under its lock, which
// keeps the frames of one connection in the order the core produced them).
class BaglantiUcu {
 public:
  virtual ~BaglantiUcu() = default;
  virtual void Gonder(std::string cerceve) = 0;  // one text frame
  virtual void Kapat() = 0;                      // close after the queued frames
  // The device has registered on this connection (its frames may now be large).
  virtual void KayitOldu() {}
};

struct RelayAyarlari {
  // The host names an agent may have dialled (and so signed); the names of the server certificate.
  std::vector<std::string> hostlar{"127.0.0.1", "localhost"};
  std::int64_t enAzProto = 1;            // older agents are told "guncelle"
  std::size_t enCokCihaz = 1000;         // connected devices at once; beyond: "dolu"
  std::chrono::seconds kayitSuresi{10};  // from connect to a finished registration
  std::chrono::seconds kararPayi{10};    // waited beyond a request's own time limit
  // Known keys: one unseen this long is forgotten with its alias; beyond the cap a new key takes
  // the place of the longest unseen one. A connected device's key is never forgotten.
  std::chrono::hours unutmaSuresi{24 * 90};
  std::size_t enCokAnahtar = 10000;
  // Registrations per source address: a burst of kayitHakki, then one per kayitAraligi; beyond
  // that "dolu", on which agents back off. Only new keys and failed signatures are counted.
  int kayitHakki = 20;
  std::chrono::seconds kayitAraligi{3};
};

struct CihazBilgisi {
  std::string kod, takmaAd, ad, platform, surum;
  std::vector<std::string> yetenekler;
  bool ui = false;
  std::chrono::system_clock::time_point baglandi;
  std::string aktifOturum, bekleyenOturum;
};

// Who asks the core for something: an operator of the API.
struct Cagiran {
  std::string ad;          // the operator's name; required
  std::string gorunenAd;   // shown to the device's user; the name when empty
  std::string adres;       // the caller's address, for the audit log
  bool herOturum = false;  // may command and end other operators' sessions
};

struct IstekTalebi {
  std::string hedef;  // access code or alias
  std::string metin;
  std::vector<std::string> komutlar;
  std::int64_t sureSn = 60;
  Cagiran kim;
};

// The text the device's user is shown for a request: the operator's display name, then the text.
std::string IstekMetni(const Cagiran& kim, std::string_view metin);

// Operator errors, recognised by identity (the API turns them into status codes).
const Hata& ErrCihazYok();          // "relay: cihaz bağlı değil"
const Hata& ErrOturumYok();         // "relay: oturum bulunamadı"
const Hata& ErrIstekBekliyor();     // "relay: cihazın yanıt bekleyen bir isteği var"
const Hata& ErrOturumKabulsuz();    // "relay: oturum kabul edilmedi"
const Hata& ErrKomutListedeYok();   // "relay: komut istekte listelenmedi"
const Hata& ErrOturumBaskasinin();  // "relay: oturum başka bir operatörün"

class Relay {
 public:
  // `durum` is what `depo` holds; the core keeps each change there as it makes it.
  Relay(RelayAyarlari ayarlar, Durum durum, std::shared_ptr<DurumDeposu> depo, GunlukcuPtr gunluk,
        SaatPtr saat = GercekSaat());
  // Writes down what is still queued for the history and the audit log.
  ~Relay();

  // Transport side. `kaynak` names the peer's source address (registrations are limited per source).
  std::uint64_t Baglandi(std::shared_ptr<BaglantiUcu> ucu, std::string kaynak = {});
  void Geldi(std::uint64_t id, std::string_view cerceve);
  void Koptu(std::uint64_t id);
  // Ends registrations that took too long and requests nobody answered, and forgets the
  // registration counts of quiet sources and, hourly, the keys unseen too long; called about once a
  // second.
  void Tik();

  // Operator side.
  std::vector<CihazBilgisi> Cihazlar() const;
  // A request's text reaches the user after the operator's display name (IstekMetni); a text that
  // would then exceed the protocol's limit is refused, never cut.
  Beklenen<std::string> IstekGonder(const IstekTalebi& talep);  // the new session's identifier
  // Only the session's own operator, or a caller with `herOturum`, may command or end it
  // (ErrOturumBaskasinin otherwise).
  Beklenen<std::string> KomutGonder(const Cagiran& kim, std::string_view oturum, std::string_view ad,
                                    protokol::Harita parametreler);  // the command's identifier
  Hata OturumKapat(const Cagiran& kim, std::string_view oturum);
  OlayGunlugu& Olaylar() { return olaylar_; }
  RelayOlcumleri Olcumler() const;
  // Where sessions and audit notes are written down from now on (none: they are not). Both are
  // written by the core's writer thread, never under the core's lock; a failed write is an error
  // line and changes nothing on the road.
  void GecmisBagla(std::shared_ptr<OturumGecmisi> gecmis);
  void DenetimBagla(std::shared_ptr<DenetimYazicisi> denetim);
  // Queues an audit note of the operator side (logins, logouts) after those the core made so far.
  void Denetle(DenetimNotu not_);
  // Returns once everything queued so far for the history and the audit log is written.
  void YazilanlariBekle();

 private:
  enum class Asama { KayitBekleniyor, ImzaBekleniyor, Kayitli, Kapali };
  struct Baglanti {
    std::shared_ptr<BaglantiUcu> ucu;
    Asama asama = Asama::KayitBekleniyor;
    std::chrono::system_clock::time_point acildi, kayitli;
    protokol::Kayit kayit;
    Baytlar genel, nonce;
    std::string zaman, kod, kaynak;
    bool bilinenAnahtar = false;  // the key of "kayit" was known when it came
  };
  struct Cihaz {
    std::uint64_t baglanti = 0;
    std::string bekleyen, aktif;  // session identifiers
  };
  struct Oturum {
    std::string kod;
    std::string operatorAdi;  // who sent the request
    std::set<std::string> komutlar;
    bool aktif = false;
    std::chrono::system_clock::time_point sonTarih;  // of a pending request
  };

  // All of these run under kilit_.
  void kayitGeldi(std::uint64_t id, Baglanti& b, const protokol::Kayit& k);
  void imzaGeldi(std::uint64_t id, Baglanti& b, const protokol::Imza& m);
  void takmaAdGeldi(Baglanti& b, const protokol::TakmaAd& m);
  void kararGeldi(Baglanti& b, const protokol::Karar& m);
  void sonucGeldi(Baglanti& b, const protokol::Sonuc& m, std::size_t boyut);
  void kapatGeldi(Baglanti& b, const protokol::Kapat& m);
  void reddet(Baglanti& b, std::string_view neden);
  bool gonder(Baglanti& b, const protokol::Mesaj& m);
  void kapat(Baglanti& b);
  // `adres`: of whoever ended it, for the audit log (empty for a time-out).
  void oturumBitir(Cihaz& c, const std::string& oturum, std::string_view neden, const std::string& adres);
  void cihazOturumlariniBitir(Cihaz& c, std::string_view neden, const std::string& adres);
  void olay(std::string tur, std::string kod, std::string oturum, std::string neden,
            const protokol::Mesaj* mesaj);
  Cihaz* cihazBul(std::string_view hedef);
  bool kayitHakkiAl(const std::string& kaynak);
  // Writes through the store (a failure is logged); true when the store refused it as a collision.
  [[nodiscard]] bool cihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan);
  // One write or deletion of the store, timed for the metrics.
  Hata depoda(const std::function<Hata(DurumDeposu&)>& is);
  // Queue work for the writer thread (nothing is queued when nothing is attached).
  void gecmiseYaz(const std::string& oturum, std::function<Hata(OturumGecmisi&)> yaz);
  void denetle(DenetimNotu not_);
  std::string oturumSahibi(const std::string& oturum) const;
  Beklenen<std::map<std::string, Oturum>::iterator> oturumSec(const Cagiran& kim, std::string_view oturum);
  void eskiAnahtarlariUnut();
  bool anahtarYeriAc();
  void unutulduYaz(std::size_t unutulan);
  std::map<std::string, CihazKaydi>::iterator anahtarUnut(std::map<std::string, CihazKaydi>::iterator it);
  Baglanti* baglantiBul(std::uint64_t id);
  Beklenen<std::string> yeniKimlik();

  const RelayAyarlari ayarlar_;
  const std::shared_ptr<DurumDeposu> depo_;
  const GunlukcuPtr log_;
  const SaatPtr saat_;  // its wall-clock time dates records, windows and request deadlines
  OlayGunlugu olaylar_;
  std::shared_ptr<OturumGecmisi> gecmis_;      // under kilit_
  std::shared_ptr<DenetimYazicisi> denetim_;  // under kilit_

  mutable std::mutex kilit_;
  Durum durum_;
  std::map<std::string, std::string> kodSahibi_;  // code -> public key text, of every known key
  std::map<std::string, std::string> adSahibi_;   // alias -> public key text
  std::map<std::uint64_t, Baglanti> baglantilar_;
  std::map<std::string, Cihaz> cihazlar_;          // connected, registered devices by code
  std::map<std::string, Oturum> oturumlar_;        // pending and active sessions
  // Per source address, when its registration allowance is whole again (absent: whole now).
  std::map<std::string, std::chrono::system_clock::time_point> kayitHakkiDolar_;
  std::uint64_t sonrakiBaglanti_ = 1;
  std::uint64_t komutSayaci_ = 0;
  RelayOlcumleri olcum_;
  std::chrono::system_clock::time_point sonUnutma_{};  // of eskiAnahtarlariUnut
  // Last: stopped (having written what is queued) before anything above goes.
  ArkaYazici yazici_;
};

}  // namespace yorvel::relay
