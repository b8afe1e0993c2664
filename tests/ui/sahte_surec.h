// A process runner that starts nothing: each started child plays the next scripted outcome, and the
// runner keeps what it was asked (argument lists, environments, lines written) for the test to read.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/surec.h"

namespace yorvel::ui::test {

struct Senaryo {
  Hata baslatmaHatasi;           // Baslat fails with it
  platform::SurecSonucu sonuc;             // what the child reports when it ends by itself
  bool baglamaKadar = false;     // stays up until the context ends or `serbest` is raised
  SinyalPtr serbest;             // lets a child that stays up end by itself
  SinyalPtr sonra;               // ends by itself once this is raised, ignoring the context
};

inline platform::SurecSonucu Cikis(int kod, std::string cikti = {}) {
  platform::SurecSonucu s;
  s.cikisKodu = kod;
  s.cikti = std::move(cikti);
  return s;
}

inline Senaryo Biter(platform::SurecSonucu sonuc) {
  Senaryo s;
  s.sonuc = std::move(sonuc);
  return s;
}
inline Senaryo Baslamaz(Hata hata) {
  Senaryo s;
  s.baslatmaHatasi = std::move(hata);
  return s;
}
inline Senaryo AcikKalir(SinyalPtr serbest = nullptr, platform::SurecSonucu sonuc = {}) {
  Senaryo s;
  s.baglamaKadar = true;
  s.serbest = std::move(serbest);
  s.sonuc = std::move(sonuc);
  return s;
}
inline Senaryo Gecikir(platform::SurecSonucu sonuc, SinyalPtr sonra) {
  Senaryo s;
  s.sonuc = std::move(sonuc);
  s.sonra = std::move(sonra);
  return s;
}

class SahteCalistirici final : public platform::SurecCalistirici {
 public:
  void Ekle(Senaryo s) {
    std::lock_guard<std::mutex> k(kilit_);
    senaryolar_.push_back(std::move(s));
  }
  void OrtamAyarla(std::string ad, std::string deger) { ortam_[std::move(ad)] = std::move(deger); }
  bool zenityVar = true;

  std::vector<platform::SurecIstegi> Istekler() {
    std::lock_guard<std::mutex> k(kilit_);
    return istekler_;
  }
  std::vector<std::string> Yazilanlar() {
    std::lock_guard<std::mutex> k(kilit_);
    return yazilanlar_;
  }
  int EnCokAcik() {
    std::lock_guard<std::mutex> k(kilit_);
    return enCokAcik_;
  }
  int Acik() {
    std::lock_guard<std::mutex> k(kilit_);
    return acik_;
  }
  // For each child started, how many others were open at its start.
  std::vector<int> BaslarkenAcik() {
    std::lock_guard<std::mutex> k(kilit_);
    return baslarkenAcik_;
  }

  Beklenen<std::unique_ptr<platform::Surec>> Baslat(const platform::SurecIstegi& istek) override {
    std::lock_guard<std::mutex> k(kilit_);
    istekler_.push_back(istek);
    Senaryo s = Biter(Cikis(0));  // unscripted: ends at once with exit code 0, printing nothing
    if (!senaryolar_.empty()) {
      s = std::move(senaryolar_.front());
      senaryolar_.pop_front();
    }
    if (s.baslatmaHatasi) return s.baslatmaHatasi;
    if (!istek.ciktiOku) s.sonuc.cikti.clear();  // output nobody reads is lost
    baslarkenAcik_.push_back(acik_);
    ++acik_;
    enCokAcik_ = std::max(enCokAcik_, acik_);
    return std::unique_ptr<platform::Surec>(std::make_unique<SahteSurec>(*this, std::move(s)));
  }
  bool ProgramVar(std::string_view ad) override { return zenityVar && ad == "zenity"; }
  std::string Ortam(std::string_view ad) override {
    auto it = ortam_.find(std::string(ad));
    return it == ortam_.end() ? "" : it->second;
  }

 private:
  class SahteSurec final : public platform::Surec {
   public:
    SahteSurec(SahteCalistirici& c, Senaryo s) : c_(c), s_(std::move(s)) {}
    ~SahteSurec() override {
      if (!bitti_) bitir();
    }
    platform::SurecSonucu Bekle(const BaglamPtr& baglam) override {
      if (bitti_) return sonuc_;
      sonuc_ = s_.sonuc;
      if (s_.baglamaKadar) {
        auto serbest = s_.serbest ? s_.serbest : Sinyal::Yeni();
        while (!HerhangiBiriniBekle({baglam->Bitis(), serbest}, std::chrono::hours(1))) {
        }
        if (!serbest->Verildi()) {
          sonuc_ = platform::SurecSonucu{};
          sonuc_.baglamBitti = true;
          sonuc_.sinyal = 15;
        }
      } else if (s_.sonra) {
        s_.sonra->Bekle();
      }
      bitir();
      return sonuc_;
    }
    Hata Yaz(std::string_view veri) override {
      std::lock_guard<std::mutex> k(c_.kilit_);
      if (bitti_) return Hata::Yeni("sahte süreç bitti");
      c_.yazilanlar_.emplace_back(veri);
      return {};
    }

   private:
    void bitir() {
      std::lock_guard<std::mutex> k(c_.kilit_);
      bitti_ = true;
      --c_.acik_;
    }
    SahteCalistirici& c_;
    Senaryo s_;
    platform::SurecSonucu sonuc_;
    bool bitti_ = false;  // written under the runner's lock once the child has ended
  };

  std::mutex kilit_;
  std::deque<Senaryo> senaryolar_;
  std::vector<platform::SurecIstegi> istekler_;
  std::vector<std::string> yazilanlar_;
  std::map<std::string, std::string> ortam_;
  std::vector<int> baslarkenAcik_;
  int acik_ = 0;
  int enCokAcik_ = 0;
};

// Waits (at most a few seconds) until `kosul` holds; false when it never did.
template <class F>
bool Olunca(F kosul) {
  auto son = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!kosul()) {
    if (std::chrono::steady_clock::now() > son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace yorvel::ui::test
