// The session's state; its commands are run in komut_isle.cpp.
#include "baglanti/oturum.h"

#include <tuple>
#include <utility>

#include "komut/yurutucu.h"

namespace yorvel::baglanti {
namespace {

// Duplicate names in the request collapse into one, and a request with no command list approves
// nothing.
std::set<std::string> onayliAdlar(const protokol::Istek& istek) {
  std::set<std::string> adlar;
  if (istek.Komutlar) adlar.insert(istek.Komutlar->begin(), istek.Komutlar->end());
  return adlar;
}

}  // namespace

Oturum::Oturum(Cevre cevre, const protokol::Istek& istek, std::shared_ptr<komut::Yurutucu> yurutucu)
    : cevre_(std::move(cevre)), kimlik_(istek.OturumID), onayli_(onayliAdlar(istek)), yurutucu_(std::move(yurutucu)) {
  // The session context is a child of the connection's context, so the connection's end cancels
  // the session as well.
  std::tie(baglam_, iptal_) = Baglam::Iptalli(cevre_.baglanti);
}

bool Oturum::PencereAl(std::shared_ptr<ui::OturumPenceresi> pencere) {
  std::lock_guard k(kilit_);
  if (bitti_) return false;
  pencere_ = std::move(pencere);
  return true;
}

void Oturum::Bitir() {
  std::shared_ptr<ui::OturumPenceresi> pencere;
  {
    std::lock_guard k(kilit_);
    // Later calls return here, so cancelling and closing happen once.
    if (bitti_) return;
    bitti_ = true;
    pencere = std::move(pencere_);
    pencere_ = nullptr;
  }
  iptal_();
  if (pencere) (void)pencere->Kapat();
}

}  // namespace yorvel::baglanti
