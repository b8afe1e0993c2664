// The supervisor: one connection after another, with back-off after failures and the renewal of
// the device identity between connections.
#include "baglanti/istemci.h"

#include <random>
#include <utility>

#include "baglanti/gerileme.h"
#include "baglanti/gorevler.h"
#include "baglanti/kanal.h"
#include "baglanti/oturumlar.h"
#include "baglanti/sorun.h"
#include "komut/yurutucu.h"
#include "protokol/imza.h"
#include "protokol/kurallar.h"

namespace yorvel::baglanti {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

// Collisions in a row, without a registration in between, after which the key is still renewed but
// the next dial waits like after any other failure.
constexpr int kArdisikCakismaSiniri = 3;
// How long Calistir lets the tasks of its connections finish before it returns.
constexpr nanoseconds kGorevBekleme = 5s;

std::function<double()> varsayilanRastgele() {
  auto uretec = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [uretec] { return std::uniform_real_distribution<double>(0.0, 1.0)(*uretec); };
}

}  // namespace

std::shared_ptr<Istemci> Istemci::Yeni(Yapilandirma yap, TasimaPtr tasima) {
  return std::make_shared<Istemci>(YapimAnahtari(), std::move(yap), std::move(tasima));
}

Istemci::Istemci(YapimAnahtari, Yapilandirma y, TasimaPtr t)
    : yap(std::move(y)), tasima(std::move(t)), gorevler(std::make_shared<Gorevler>()) {
  log = yap.Gunlukcu ? yap.Gunlukcu : GunlukcuPtr(Gunlukcu::StandartHataya());
  if (!yap.Rastgele) yap.Rastgele = varsayilanRastgele();
  if (!yap.YurutucuUret) yap.YurutucuUret = [](bool icAgIzin) { return komut::YeniYurutucu(icAgIzin); };
  oturumlar = std::make_shared<Oturumlar>(yap, log, gorevler);
}

Istemci::~Istemci() = default;

Hata Istemci::Calistir(const BaglamPtr& surec) {
  auto don = [this](Hata h) {
    gorevler->Bekle(kGorevBekleme);
    return h;
  };
  Gerileme gerileme(yap.Rastgele);
  auto bekle = [&] {
    if (surec->Bekle(std::chrono::duration_cast<Baglam::Sure>(gerileme.Sure()))) return false;
    gerileme.Buyut();
    return true;
  };
  for (;;) {
    if (surec->Bitti()) return don(surec->Neden());
    anahtarYenileGerekiyorsa();
    Hata h = birKez(surec);
    bool yenile;
    {
      std::lock_guard k(yenileKilit);
      yenile = yenilenecek;
    }
    // A clean end, a cancelled connection (a new code was asked for) or a pending renewal:
    // reconnect at once.
    if (!h || h.Iceriyor(ErrIptal()) || yenile) {
      if (surec->Bitti()) return don(surec->Neden());
      gerileme.Sifirla();
      continue;
    }
    if (h.Iceriyor(ErrGuncellemeGerekli())) return don(ErrGuncellemeGerekli());
    if (!h.Iceriyor(ErrKodCakismasi()) && yap.BaglantiSorunu) {
      yap.BaglantiSorunu(BaglantiSorunuMetni(h, sonBaglantiKayitli), sonBaglantiKayitli);
    }
    if (h.Iceriyor(ErrKodCakismasi())) {
      anahtarYenile("çakışmada anahtar yenilenemedi");
      // A relay that reports a collision on every registration must not have the key renewed (two
      // fsyncs each) as fast as it can answer.
      if (++ardisikCakisma < kArdisikCakismaSiniri) {
        gerileme.Sifirla();
        continue;
      }
      log->Uyari("kod çakışması sürüyor, yeniden denenecek",
                 {HataAlani(h), Alan("ardisik", ardisikCakisma), Alan("bekleme", gerileme.Sure())});
      if (!bekle()) return don(surec->Neden());
      continue;
    }
    log->Uyari("bağlantı koptu, yeniden denenecek", {HataAlani(h), Alan("bekleme", gerileme.Sure())});
    if (!bekle()) return don(surec->Neden());
  }
}

void Istemci::anahtarYenileGerekiyorsa() {
  bool gerekli;
  {
    std::lock_guard k(yenileKilit);
    gerekli = yenilenecek;
    yenilenecek = false;
  }
  if (gerekli) anahtarYenile("yeni kod için anahtar yenilenemedi");
}

// A new key pair in the current ring's directory, then that directory loaded again. A failed load
// keeps the old ring.
void Istemci::anahtarYenile(const char* basarisizMesaj) {
  if (!yap.Anahtarlik) {
    log->Hatali(basarisizMesaj, {HataAlani(Hata::Yeni("baglanti: anahtarlık yok"))});
    return;
  }
  const std::string dizin = yap.Anahtarlik->Dizin();
  auto yeni = anahtar::Yenile(dizin);
  if (!yeni) {
    log->Hatali(basarisizMesaj, {HataAlani(yeni.hata())});
    return;
  }
  auto yuklu = anahtar::Yukle(dizin);
  if (yuklu && *yuklu) yap.Anahtarlik = *yuklu;
}

void Istemci::YeniKodIste() {
  IptalFn iptal;
  {
    std::lock_guard k(yenileKilit);
    yenilenecek = true;
    iptal = baglantiIptal;
  }
  oturumlar->Temizle();
  if (iptal) iptal();
}

Hata Istemci::birKez(const BaglamPtr& surec) {
  sonBaglantiKayitli = false;
  KanalPtr kanal;
  {
    auto [aramaCtx, birak] = Baglam::Sureli(surec, kBaglanmaSuresi);
    auto sonuc = tasima ? tasima->Bagla(aramaCtx, yap.RelayURL)
                        : Beklenen<BaglantiPtr>(Hata::Yeni("baglanti: taşıma yok"));
    birak();
    if (!sonuc) return Hata::Sar("baglanti: dial: ", sonuc.hata());
    if (!*sonuc) return Hata::Yeni("baglanti: dial: bağlantı yok");
    (*sonuc)->OkumaSiniri(kEnBuyukMesaj);
    kanal = std::make_shared<Kanal>(std::move(*sonuc));
  }
  auto [baglantiCtx, iptal] = Baglam::Iptalli(surec);
  {
    std::lock_guard k(yenileKilit);
    baglantiIptal = iptal;
  }
  struct Kapanis {
    Istemci* istemci;
    IptalFn iptal;
    KanalPtr kanal;
    ~Kapanis() {
      {
        std::lock_guard k(istemci->yenileKilit);
        istemci->baglantiIptal = nullptr;
      }
      iptal();
      kanal->Kapat();
    }
  } kapanis{this, iptal, kanal};

  auto kayit = kayitOl(baglantiCtx, *kanal, yap);
  if (!kayit) return kayit.hata();
  ardisikCakisma = 0;
  sonBaglantiKayitli = true;

  const std::string pubkey = yap.Anahtarlik->Pubkey();
  log->Bilgi("kayıt başarılı", {Alan("kod", protokol::KodMaskele(kayit->Kod)),
                                Alan("takma_ad", kayit->TakmaAd),
                                Alan("parmak_izi", protokol::ParmakIzi(pubkey))});
  if (yap.TakmaAdGeldi) yap.TakmaAdGeldi(kayit->TakmaAd);
  if (yap.KodGeldi) yap.KodGeldi(kayit->Kod);

  // Once per process, whatever its outcome.
  if (!takmaAdIstendi) {
    takmaAdIstendi = true;
    if (Hata h = takmaAdIste(baglantiCtx, *kanal, yap, kayit->TakmaAd, *log)) return h;
  }
  return oturumlar->Dongu(baglantiCtx, kanal);
}

}  // namespace yorvel::baglanti
