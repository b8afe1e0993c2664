#include "ui/zenity_oturum.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "ui/zenity_komut.h"

namespace yorvel::ui {
namespace {

using namespace std::chrono_literals;

// How long a fresh window is given to fail before it counts as on screen: zenity that cannot
// reach the display ends within a few tens of milliseconds.
constexpr auto kAcilisSuresi = 400ms;

const Hata& errPencereKapandi() {
  static const Hata h = Hata::Yeni("oturum penceresi kapandı");
  return h;
}

// No error for every way the window is meant to end: "Kes", the title bar, Kapat (the kill).
Hata bitisHatasi(const platform::SurecSonucu& s) {
  if (s.baglamBitti) return {};
  if (s.hata) return Hata::Sar("oturum penceresi beklenemedi: ", s.hata);
  if (s.sinyal != 0)
    return Hata::Yeni("oturum penceresi sinyalle sona erdi (" + std::to_string(s.sinyal) + ")");
  if (s.cikisKodu == kZenityTamam || s.cikisKodu == kZenityIptal || s.cikisKodu == kZenityKapatildi)
    return {};
  return Hata::Yeni("oturum penceresi hatayla sona erdi (zenity " + std::to_string(s.cikisKodu) +
                    ")");
}

class ZenityOturum final : public OturumPenceresi {
 public:
  explicit ZenityOturum(std::unique_ptr<platform::Surec> surec) : surec_(std::move(surec)) {
    auto [b, iptal] = Baglam::Iptalli(Baglam::Arka());
    bitir_ = std::move(b);
    bitirFn_ = std::move(iptal);
    izleyici_ = std::thread([this] {
      platform::SurecSonucu s = surec_->Bekle(bitir_);
      {
        std::lock_guard<std::mutex> k(kilit_);
        hata_ = bitisHatasi(s);
      }
      kesildi_->Ver();  // last: nothing of this object is touched after it
    });
  }

  ~ZenityOturum() override {
    bitirFn_();
    if (izleyici_.joinable()) {
      if (izleyici_.get_id() == std::this_thread::get_id())
        izleyici_.detach();  // destroyed from a Kesildi callback on the watcher itself
      else
        izleyici_.join();
    }
  }

  Hata Durum(std::string_view metin) override {
    if (kesildi_->Verildi()) return errPencereKapandi();
    Hata h = surec_->Yaz(DurumSatiri(metin));
    if (h) return Hata::Sar("oturum penceresi güncellenemedi: ", h);
    return {};
  }

  Hata Kapat() override {
    bitirFn_();
    kesildi_->Bekle();
    std::lock_guard<std::mutex> k(kilit_);
    return hata_;
  }

  SinyalPtr Kesildi() override { return kesildi_; }

  // Used by the opener: the error with which the window ended, once it has.
  Hata BitisHatasi() {
    std::lock_guard<std::mutex> k(kilit_);
    return hata_;
  }

 private:
  std::unique_ptr<platform::Surec> surec_;
  SinyalPtr kesildi_ = Sinyal::Yeni();
  BaglamPtr bitir_;
  IptalFn bitirFn_;
  std::mutex kilit_;  // guards hata_
  Hata hata_;
  std::thread izleyici_;
};

}  // namespace

Beklenen<std::unique_ptr<OturumPenceresi>> ZenityOturumAc(platform::SurecCalistirici& calistirici,
                                                          std::string_view baslik) {
  if (baslik.find('\0') != std::string_view::npos)
    return Hata::Yeni("oturum penceresi başlığı NUL karakteri içeriyor");
  auto istek = ZenityIstegi(calistirici, OturumArgumanlari(baslik));
  istek.girdiYaz = true;
  auto surec = calistirici.Baslat(istek);
  if (!surec) return Hata::Sar("oturum penceresi açılamadı: ", surec.hata());
  auto pencere = std::make_unique<ZenityOturum>(std::move(*surec));
  if (pencere->Kesildi()->Bekle(kAcilisSuresi)) {
    Hata h = pencere->BitisHatasi();
    if (h) return Hata::Sar("oturum penceresi açılamadı: ", h);
  }
  return std::unique_ptr<OturumPenceresi>(std::move(pencere));
}

}  // namespace yorvel::ui
