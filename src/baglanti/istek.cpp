// A request before the user: the code window withdrawn, the consent question, the decision
// written, and on acceptance the session and its window.
#include <algorithm>
#include <chrono>
#include <tuple>

#include "baglanti/karar.h"
#include "baglanti/onay_metni.h"
#include "baglanti/oturumlar.h"

namespace yorvel::baglanti {
namespace {

constexpr std::chrono::seconds kVarsayilanKararSuresi{60};
// Requests that may wait for the user at one time: the one on screen and the next in line. Each
// waits on a task of its own for up to ten minutes, so a relay must not be able to pile them up.
constexpr std::size_t kEnCokBekleyenIstek = 2;
// This agent has no locked state of its own: no request is refused as "kilitli".
constexpr bool kKilitli = false;

}  // namespace

void Oturumlar::istekIsle(const BaglamPtr& baglanti, const KanalPtr& kanal, const protokol::Istek& istek,
                          const std::shared_ptr<BekleyenIstek>& yer) {
  {
    std::lock_guard k(kilit_);
    kodGizli_ = true;
  }
  if (kodPencere_) kodPencere_(false);
  const protokol::Karar karar =
      KararUret(yer->baglam, arayuz_.get(), istek.OturumID, OnayMetni(istek, yer->sure), kKilitli);
  if (geriCekildi(*yer)) {
    // Whatever the box answered as it closed: the relay no longer waits for it.
    istekYeriBirak(yer);
    kodPenceresiGeriGetir();
    return;
  }

  // The session is opened before the accepting decision goes out: the relay may send the first
  // command the moment it reads the decision, and that command must find its session. If the
  // decision cannot be written, the session is taken down again.
  OturumPtr acilan;
  if (karar.Onay) acilan = oturumAc(baglanti, kanal, istek);

  Hata yazma = kanal->Yaz(baglanti, karar);
  // The decision is out: the next request may come before the user. A withdrawal that crossed
  // the decision on the wire leaves no session behind.
  const bool gecGeriCekildi = istekYeriBirak(yer);
  if (yazma || (acilan && gecGeriCekildi)) {
    if (yazma) log_->Hatali("karar gönderilemedi", {HataAlani(yazma)});
    // The request is over either way; the broken connection may have ended the session already,
    // while this request still held the screen.
    if (acilan) oturumBitir(acilan.get(), true);
    kodPenceresiGeriGetir();
    return;
  }
  if (karar.Onay) {
    oturumPenceresiAc(baglanti, kanal, acilan);
  } else {
    log_->Bilgi("istek reddedildi", {Alan("neden", karar.Neden), Alan("oturum", istek.OturumID)});
    kodPenceresiGeriGetir();
  }
}

std::shared_ptr<Oturumlar::BekleyenIstek> Oturumlar::istekYeriAl(const BaglamPtr& baglanti,
                                                               const protokol::Istek& istek) {
  auto yer = std::make_shared<BekleyenIstek>();
  yer->oturum = istek.OturumID;
  yer->sure = istek.ZamanAsimiSn > 0 ? std::chrono::seconds(istek.ZamanAsimiSn) : kVarsayilanKararSuresi;
  // The time limit runs from the moment the request was read.
  std::tie(yer->baglam, yer->iptal) = Baglam::Sureli(baglanti, yer->sure);
  bool dolu;
  {
    std::lock_guard k(kilit_);
    dolu = bekleyenIstekler_.size() >= kEnCokBekleyenIstek;
    if (!dolu) bekleyenIstekler_.push_back(yer);
  }
  if (!dolu) return yer;
  yer->iptal();
  return nullptr;
}

bool Oturumlar::istekYeriBirak(const std::shared_ptr<BekleyenIstek>& yer) {
  bool cekildi;
  {
    std::lock_guard k(kilit_);
    bekleyenIstekler_.erase(std::remove(bekleyenIstekler_.begin(), bekleyenIstekler_.end(), yer),
                            bekleyenIstekler_.end());
    cekildi = yer->geriCekildi;
  }
  yer->iptal();
  return cekildi;
}

bool Oturumlar::geriCekildi(const BekleyenIstek& yer) {
  std::lock_guard k(kilit_);
  return yer.geriCekildi;
}

bool Oturumlar::istekGeriCek(const std::string& oturum) {
  IptalFn iptal;
  {
    std::lock_guard k(kilit_);
    for (const auto& yer : bekleyenIstekler_) {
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

void Oturumlar::kodPenceresiGeriGetir() {
  if (!kodPencere_) return;
  bool goster;
  {
    // A live session or a request before the user keeps the screen; the last of them to end
    // brings the code window back, once.
    std::lock_guard k(kilit_);
    goster = kodGizli_ && aktif_ == nullptr && bekleyenIstekler_.empty();
    if (goster) kodGizli_ = false;
  }
  if (goster) kodPencere_(true);
}

// Refused at once, without a dialog and without a task: written by the reader itself, so a relay
// that keeps sending requests is slowed down by its own reading of the answers.
void Oturumlar::fazlaIstegiReddet(const BaglamPtr& baglanti, Kanal& kanal, const protokol::Istek& istek) {
  protokol::Karar karar;
  karar.OturumID = istek.OturumID;
  karar.Onay = false;
  karar.Neden = "gosterilemedi";
  log_->Bilgi("sırada bekleyen istek çok, istek reddedildi",
              {Alan("neden", karar.Neden), Alan("oturum", istek.OturumID)});
  if (Hata h = kanal.Yaz(baglanti, karar)) log_->Hatali("karar gönderilemedi", {HataAlani(h)});
}

}  // namespace yorvel::baglanti
