// The session loop: the connection's only reader. Requests, commands and session windows each get
// a task of their own; the relay's Kapat and alias results are handled here.
#include <algorithm>
#include <chrono>
#include <set>
#include <tuple>
#include <utility>

#include "baglanti/istemci.h"
#include "baglanti/onay_metni.h"
#include "komut/yurutucu.h"

namespace yorvel::baglanti {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kVarsayilanKararSuresi{60};
// Requests that may wait for the user at one time: the one on screen and the next in line. Each
// waits on a task of its own for up to ten minutes, so a relay must not be able to pile them up.
constexpr std::size_t kEnCokBekleyenIstek = 2;

}  // namespace

Hata Istemci::oturumDongusu(const BaglamPtr& baglam, const BaglantiPtr& b) {
  for (;;) {
    auto okunan = oku(baglam, b);
    if (!okunan) {
      oturumTemizle();
      return okunan.hata();
    }
    std::shared_ptr<const protokol::Mesaj> m = std::move(*okunan);
    auto self = shared_from_this();
    if (auto istek = std::dynamic_pointer_cast<const protokol::Istek>(m)) {
      if (auto yer = istekYeriAl(baglam, *istek)) {
        gorevBaslat([self, baglam, b, istek, yer] { self->istekIsle(baglam, b, *istek, yer); });
      } else {
        fazlaIstegiReddet(baglam, b, *istek);
      }
    } else if (auto komut = std::dynamic_pointer_cast<const protokol::Komut>(m)) {
      komutSirala(baglam, b, std::move(komut));
    } else if (auto* kapat = dynamic_cast<const protokol::Kapat*>(m.get())) {
      if (istekGeriCek(kapat->OturumID)) {
        // The relay withdrew a request that is still before the user: its question goes, and no
        // decision is owed.
        log->Bilgi("relay isteği geri çekti", {Alan("neden", kapat->Neden), Alan("oturum", kapat->OturumID)});
      } else {
        log->Bilgi("relay oturumu kapattı", {Alan("neden", kapat->Neden), Alan("oturum", kapat->OturumID)});
        oturumTemizle();
      }
    } else if (auto* sonuc = dynamic_cast<const protokol::TakmaAdSonuc*>(m.get())) {
      log->Bilgi("takma ad sonucu",
                 {Alan("ok", sonuc->Ok), Alan("takma_ad", sonuc->TakmaAd), Alan("neden", sonuc->Neden)});
      if (yap.TakmaAdSonuc) yap.TakmaAdSonuc(*sonuc);
    } else {
      log->Uyari("beklenmeyen mesaj yok sayıldı", {Alan("tip", m->MesajTipi())});
    }
  }
}

void Istemci::istekIsle(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Istek& istek,
                        const std::shared_ptr<BekleyenIstek>& yer) {
  {
    std::lock_guard k(kilit);
    kodGizli = true;
  }
  if (yap.KodPencere) yap.KodPencere(false);
  const protokol::Karar karar = ui::KararUret(yer->baglam, yap.Arayuz.get(), istek.OturumID,
                                              OnayMetni(istek, yer->sure), kilitli());
  if (geriCekildi(*yer)) {
    // Whatever the box answered as it closed: the relay no longer waits for it.
    istekYeriBirak(yer);
    kodPenceresiGeriGetir();
    return;
  }

  // The session is opened before the accepting decision goes out: the relay may send the first
  // command the moment it reads the decision, and that command must find its session. If the
  // decision cannot be written, the session is taken down again.
  BaglamPtr acilan;
  if (karar.Onay) acilan = oturumAc(baglam, istek);

  Hata yazma = yaz(baglam, b, karar);
  // The decision is out: the next request may come before the user. A withdrawal that crossed
  // the decision on the wire leaves no session behind.
  const bool gecGeriCekildi = istekYeriBirak(yer);
  if (yazma || (acilan && gecGeriCekildi)) {
    if (yazma) log->Hatali("karar gönderilemedi", {HataAlani(yazma)});
    // The request is over either way; the broken connection may have ended the session already,
    // while this request still held the screen.
    if (acilan) oturumBitir(acilan.get(), true);
    kodPenceresiGeriGetir();
    return;
  }
  if (karar.Onay) {
    oturumPenceresiAc(baglam, b, istek.OturumID, acilan);
  } else {
    log->Bilgi("istek reddedildi", {Alan("neden", karar.Neden), Alan("oturum", istek.OturumID)});
    kodPenceresiGeriGetir();
  }
}

std::shared_ptr<Istemci::BekleyenIstek> Istemci::istekYeriAl(const BaglamPtr& baglam, const protokol::Istek& istek) {
  auto yer = std::make_shared<BekleyenIstek>();
  yer->oturum = istek.OturumID;
  yer->sure = istek.ZamanAsimiSn > 0 ? std::chrono::seconds(istek.ZamanAsimiSn) : kVarsayilanKararSuresi;
  // The time limit runs from the moment the request was read.
  std::tie(yer->baglam, yer->iptal) = Baglam::Sureli(baglam, yer->sure);
  bool dolu;
  {
    std::lock_guard k(kilit);
    dolu = bekleyenIstekler.size() >= kEnCokBekleyenIstek;
    if (!dolu) bekleyenIstekler.push_back(yer);
  }
  if (!dolu) return yer;
  yer->iptal();
  return nullptr;
}

bool Istemci::istekYeriBirak(const std::shared_ptr<BekleyenIstek>& yer) {
  bool cekildi;
  {
    std::lock_guard k(kilit);
    bekleyenIstekler.erase(std::remove(bekleyenIstekler.begin(), bekleyenIstekler.end(), yer),
                           bekleyenIstekler.end());
    cekildi = yer->geriCekildi;
  }
  yer->iptal();
  return cekildi;
}

bool Istemci::geriCekildi(const BekleyenIstek& yer) {
  std::lock_guard k(kilit);
  return yer.geriCekildi;
}

bool Istemci::istekGeriCek(const std::string& oturum) {
  IptalFn iptal;
  {
    std::lock_guard k(kilit);
    for (const auto& yer : bekleyenIstekler) {
      if (yer->oturum != oturum || yer->geriCekildi) continue;
      yer->geriCekildi = true;
      iptal = yer->iptal;
      break;
    }
  }
  if (!iptal) return false;
  iptal();  // closes the question at once
  return true;
}

void Istemci::kodPenceresiGeriGetir() {
  if (!yap.KodPencere) return;
  bool goster;
  {
    // A live session or a request before the user keeps the screen; the last of them to end
    // brings the code window back, once.
    std::lock_guard k(kilit);
    goster = kodGizli && oturumCtx == nullptr && bekleyenIstekler.empty();
    if (goster) kodGizli = false;
  }
  if (goster) yap.KodPencere(true);
}

// Refused at once, without a dialog and without a task: written by the reader itself, so a relay
// that keeps sending requests is slowed down by its own reading of the answers.
void Istemci::fazlaIstegiReddet(const BaglamPtr& baglam, const BaglantiPtr& b, const protokol::Istek& istek) {
  protokol::Karar karar;
  karar.OturumID = istek.OturumID;
  karar.Onay = false;
  karar.Neden = "gosterilemedi";
  log->Bilgi("sırada bekleyen istek çok, istek reddedildi",
             {Alan("neden", karar.Neden), Alan("oturum", istek.OturumID)});
  if (Hata h = yaz(baglam, b, karar)) log->Hatali("karar gönderilemedi", {HataAlani(h)});
}

BaglamPtr Istemci::oturumAc(const BaglamPtr& baglam, const protokol::Istek& istek) {
  // A session that is still open gives way to this one; the code window stays hidden, since this
  // session's window comes next.
  oturumBitir(nullptr, false);
  auto [oturumBaglami, iptal] = Baglam::Iptalli(baglam);
  std::set<std::string> komutlar;
  if (istek.Komutlar) komutlar.insert(istek.Komutlar->begin(), istek.Komutlar->end());
  auto y = yap.YurutucuUret(yap.IcAgIzin);
  {
    std::lock_guard k(kilit);
    aktifOturum = istek.OturumID;
    oturumIptal = iptal;
    oturumCtx = oturumBaglami;
    oturumKomutlar = std::move(komutlar);
    yurutucu = std::move(y);
  }
  return oturumBaglami;
}

void Istemci::oturumPenceresiAc(const BaglamPtr& baglam, const BaglantiPtr& b, const std::string& oturum,
                                const BaglamPtr& oturumBaglami) {
  if (!yap.Arayuz || !yap.Arayuz->Kullanilabilir()) return;
  auto acilan = yap.Arayuz->OturumAc(ui::kVarsayilanBaslik);
  if (!acilan) {
    log->Uyari("oturum penceresi açılamadı", {HataAlani(acilan.hata())});
    return;
  }
  std::shared_ptr<ui::OturumPenceresi> pencere(std::move(*acilan));
  if (!pencere) return;
  bool bizim;
  {
    std::lock_guard k(kilit);
    // The very session of this request, not merely one with the same identifier.
    bizim = oturumCtx == oturumBaglami && aktifOturum == oturum;
    if (bizim) oturumPencere = pencere;
  }
  if (!bizim) {
    // The session ended (or another took its place) while the window was opening.
    // Its end already brought the code window back (or another session holds the screen).
    (void)pencere->Kapat();
    return;
  }
  auto self = shared_from_this();
  auto kesildi = pencere->Kesildi();
  gorevBaslat([self, baglam, b, oturum, oturumBaglami, kesildi] {
    self->pencereIzle(baglam, b, oturum, oturumBaglami, kesildi);
  });
}

void Istemci::pencereIzle(const BaglamPtr& baglam, const BaglantiPtr& b, std::string oturum,
                          BaglamPtr oturumBaglami, SinyalPtr kesildi) {
  if (!kesildi) return;
  while (!HerhangiBiriniBekle({oturumBaglami->Bitis(), kesildi}, 24h)) {
  }
  // The session's own end wins, also when the window went at the same time.
  if (oturumBaglami->Bitti()) return;
  log->Bilgi("kullanıcı oturumu kesti", {Alan("oturum", oturum)});
  protokol::Kapat kapat;
  kapat.OturumID = oturum;
  kapat.Neden = "kullanici";
  (void)yaz(baglam, b, kapat);
  oturumBitir(oturumBaglami.get(), true);
}

void Istemci::oturumTemizle() { oturumBitir(nullptr, true); }

void Istemci::oturumBitir(const Baglam* yalniz, bool kodPenceresiGelsin) {
  std::shared_ptr<ui::OturumPenceresi> pencere;
  IptalFn iptal;
  bool vardi;
  {
    std::lock_guard k(kilit);
    if (yalniz != nullptr && oturumCtx.get() != yalniz) return;
    vardi = oturumCtx != nullptr;
    pencere = std::move(oturumPencere);
    iptal = std::move(oturumIptal);
    aktifOturum.clear();
    oturumPencere = nullptr;
    oturumIptal = nullptr;
    oturumCtx = nullptr;
    oturumKomutlar.clear();
    yurutucu = nullptr;
  }
  if (iptal) iptal();
  if (pencere) (void)pencere->Kapat();
  // Also for a session whose window never opened: the code window was hidden for its request.
  if (vardi && kodPenceresiGelsin) kodPenceresiGeriGetir();
}

}  // namespace yorvel::baglanti
