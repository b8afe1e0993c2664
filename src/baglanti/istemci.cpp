// The supervisor: one connection after another, with back-off after failures and the renewal of
// the device identity between connections.
#include "baglanti/istemci.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "baglanti/gorevler.h"
#include "baglanti/sorun.h"
#include "komut/yurutucu.h"
#include "protokol/imza.h"
#include "protokol/kurallar.h"

namespace yorvel::baglanti {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

constexpr nanoseconds kIlkGeciken = 1s;
constexpr nanoseconds kGecikenTavani = 30s;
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

const Hata& ErrGuncellemeGerekli() {
  static const Hata h = Hata::Yeni("baglanti: istemci sürümü güncellenmeli");
  return h;
}

const Hata& ErrKodCakismasi() {
  static const Hata h = Hata::Yeni("baglanti: kod çakışması, anahtar yenilenecek");
  return h;
}

std::shared_ptr<Istemci> Istemci::Yeni(Yapilandirma yap, TasimaPtr tasima) {
  return std::make_shared<Istemci>(YapimAnahtari(), std::move(yap), std::move(tasima));
}

Istemci::Istemci(YapimAnahtari, Yapilandirma y, TasimaPtr t)
    : yap(std::move(y)), tasima(std::move(t)), gorevler(std::make_shared<Gorevler>()) {
  log = yap.Gunlukcu ? yap.Gunlukcu : GunlukcuPtr(Gunlukcu::StandartHataya());
  if (!yap.Rastgele) yap.Rastgele = varsayilanRastgele();
  if (!yap.YurutucuUret) yap.YurutucuUret = [](bool icAgIzin) { return komut::YeniYurutucu(icAgIzin); };
}

Istemci::~Istemci() = default;

void Istemci::gorevBaslat(std::function<void()> is) { gorevler->Baslat(std::move(is)); }

Hata Istemci::Calistir(const BaglamPtr& surec) {
  auto don = [this](Hata h) {
    gorevler->Bekle(kGorevBekleme);
    return h;
  };
  nanoseconds geciken = kIlkGeciken;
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
      geciken = kIlkGeciken;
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
        geciken = kIlkGeciken;
        continue;
      }
      log->Uyari("kod çakışması sürüyor, yeniden denenecek",
                 {HataAlani(h), Alan("ardisik", ardisikCakisma), Alan("bekleme", geciken)});
      if (!bekle(surec, geciken)) return don(surec->Neden());
      geciken = sonrakiGeciken(geciken);
      continue;
    }
    log->Uyari("bağlantı koptu, yeniden denenecek", {HataAlani(h), Alan("bekleme", geciken)});
    if (!bekle(surec, geciken)) return don(surec->Neden());
    geciken = sonrakiGeciken(geciken);
  }
}

bool Istemci::bekle(const BaglamPtr& baglam, nanoseconds sure) {
  return !baglam->Bekle(std::chrono::duration_cast<Baglam::Sure>(sure));
}

nanoseconds Istemci::sonrakiGeciken(nanoseconds d) {
  const nanoseconds n = std::min<nanoseconds>(2 * d, kGecikenTavani);
  double r = yap.Rastgele();
  if (!(r >= 0.0 && r < 1.0)) r = 0.5;  // a source out of its range gets no say
  const double f = 1.0 + (0.4 * r - 0.2);
  const auto sonuc = nanoseconds(static_cast<std::int64_t>(std::trunc(static_cast<double>(n.count()) * f)));
  return std::max<nanoseconds>(sonuc, kIlkGeciken);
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
  oturumTemizle();
  if (iptal) iptal();
}

Hata Istemci::birKez(const BaglamPtr& surec) {
  sonBaglantiKayitli = false;
  BaglantiPtr b;
  {
    auto [aramaCtx, birak] = Baglam::Sureli(surec, kBaglanmaSuresi);
    auto sonuc = tasima ? tasima->Bagla(aramaCtx, yap.RelayURL)
                        : Beklenen<BaglantiPtr>(Hata::Yeni("baglanti: taşıma yok"));
    birak();
    if (!sonuc) return Hata::Sar("baglanti: dial: ", sonuc.hata());
    b = std::move(*sonuc);
    if (!b) return Hata::Yeni("baglanti: dial: bağlantı yok");
  }
  b->OkumaSiniri(kEnBuyukMesaj);
  auto [baglantiCtx, iptal] = Baglam::Iptalli(surec);
  {
    std::lock_guard k(yenileKilit);
    baglantiIptal = iptal;
  }
  struct Kapanis {
    Istemci* istemci;
    IptalFn iptal;
    BaglantiPtr b;
    ~Kapanis() {
      {
        std::lock_guard k(istemci->yenileKilit);
        istemci->baglantiIptal = nullptr;
      }
      iptal();
      b->Kapat();
    }
  } kapanis{this, iptal, b};

  auto kayit = kayitOl(baglantiCtx, b);
  if (!kayit) return kayit.hata();
  ardisikCakisma = 0;
  sonBaglantiKayitli = true;

  const std::string pubkey = yap.Anahtarlik->Pubkey();
  log->Bilgi("kayıt başarılı", {Alan("kod", protokol::KodMaskele(kayit->Kod)),
                                Alan("takma_ad", kayit->TakmaAd),
                                Alan("parmak_izi", protokol::ParmakIzi(pubkey))});
  if (yap.TakmaAdGeldi) yap.TakmaAdGeldi(kayit->TakmaAd);
  if (yap.KodGeldi) yap.KodGeldi(kayit->Kod);

  if (Hata h = takmaAdIsteGerekiyorsa(baglantiCtx, b, kayit->TakmaAd)) return h;
  return oturumDongusu(baglantiCtx, b);
}

}  // namespace yorvel::baglanti
