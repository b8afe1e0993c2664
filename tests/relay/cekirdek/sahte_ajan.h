// Test helpers for the relay core: a connection end that keeps what the core sent, a settable clock,
// an agent that registers with a fresh key, and a store in memory.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/mesaj.h"
#include "relay/cekirdek/cekirdek.h"
#include "ortak/sahte_saat.h"

namespace yorvel::relay::test {

class SahteUc : public BaglantiUcu {
 public:
  void Gonder(std::string cerceve) override {
    std::lock_guard<std::mutex> k(kilit_);
    cerceveler_.push_back(std::move(cerceve));
  }
  void Kapat() override {
    std::lock_guard<std::mutex> k(kilit_);
    kapandi_ = true;
  }
  bool Kapandi() const {
    std::lock_guard<std::mutex> k(kilit_);
    return kapandi_;
  }
  // The frames sent since the last call, decoded (every one must decode).
  std::vector<protokol::MesajPtr> Al() {
    std::lock_guard<std::mutex> k(kilit_);
    std::vector<protokol::MesajPtr> sonuc;
    for (const std::string& c : cerceveler_) {
      auto m = protokol::Coz(c);
      EXPECT_TRUE(m.Tamam()) << c << ": " << m.hata().Metin();
      if (m) sonuc.push_back(std::move(*m));
    }
    cerceveler_.clear();
    return sonuc;
  }
  // The one frame sent since the last call, of type T.
  template <class T>
  std::unique_ptr<T> Tek() {
    auto hepsi = Al();
    EXPECT_EQ(hepsi.size(), 1u);
    if (hepsi.size() != 1) return nullptr;
    auto* t = dynamic_cast<T*>(hepsi[0].get());
    EXPECT_NE(t, nullptr) << "beklenmeyen tip " << hepsi[0]->MesajTipi();
    if (t == nullptr) return nullptr;
    hepsi[0].release();
    return std::unique_ptr<T>(t);
  }

 private:
  mutable std::mutex kilit_;
  std::vector<std::string> cerceveler_;
  bool kapandi_ = false;
};

using SahteSaat = yorvel::test::SahteSaat;

// An operator who may act on every session.
inline const Cagiran kYonetici{"ayse", "Ayşe K.", "10.0.0.5", true};

inline std::string Paket(const protokol::Mesaj& m) {
  auto p = protokol::Paketle(&m);
  EXPECT_TRUE(p.Tamam()) << p.hata().Metin();
  return p ? *p : std::string();
}

// One agent connection with its own key pair.
struct SahteAjan {
  protokol::AnahtarCifti anahtar;
  std::shared_ptr<SahteUc> uc = std::make_shared<SahteUc>();
  std::uint64_t id = 0;
  std::string host = "127.0.0.1";
  std::string kaynak = "127.0.0.1";  // the source address the transport reports
  std::string ad = "PC-1";           // the name it registers with

  SahteAjan() {
    auto a = protokol::AnahtarCiftiUret();
    EXPECT_TRUE(a.Tamam());
    if (a) anahtar = *a;
  }
  std::string Pubkey() const { return protokol::PubkeyKodla(anahtar.genel); }

  protokol::Kayit KayitMesaji() const {
    protokol::Kayit k;
    k.Proto = 1;
    k.Pubkey = Pubkey();
    k.Platform = "windows";
    k.Ad = ad;
    k.Surum = "1.0.0";
    k.Yetenekler = std::vector<std::string>{"sistem_bilgisi", "disk_durumu", "ekran_goruntusu"};
    return k;
  }

  // Connects and sends "kayit"; returns the challenge.
  std::unique_ptr<protokol::Meydan> Baslat(Relay& r) {
    uc = std::make_shared<SahteUc>();
    id = r.Baglandi(uc, kaynak);
    r.Geldi(id, Paket(KayitMesaji()));
    return uc->Tek<protokol::Meydan>();
  }
  std::string ImzaMetni(const protokol::Meydan& m) const {
    auto nonce = protokol::NonceCoz(m.Nonce);
    EXPECT_TRUE(nonce.Tamam());
    auto imza = protokol::Imzala(anahtar.ozel, protokol::MeydanMesaji(*nonce, host, m.Zaman));
    EXPECT_TRUE(imza.Tamam());
    protokol::Imza i;
    i.Imza = *imza;
    return Paket(i);
  }
  // The whole handshake; the relay's answer (kayit_ok or kayit_hata).
  protokol::MesajPtr KayitOl(Relay& r) {
    auto meydan = Baslat(r);
    if (!meydan) return nullptr;
    r.Geldi(id, ImzaMetni(*meydan));
    auto hepsi = uc->Al();
    EXPECT_EQ(hepsi.size(), 1u);
    return hepsi.empty() ? nullptr : std::move(hepsi[0]);
  }
  std::string Kod(Relay& r) {
    auto m = KayitOl(r);
    auto* ok = dynamic_cast<protokol::KayitOk*>(m.get());
    EXPECT_NE(ok, nullptr);
    return ok ? ok->Kod : std::string();
  }
};

// A state store in memory: it applies each change to `durum`, counts the writes and keeps the last
// device words; with `hata` set, every change fails with it.
struct BellekDepo : DurumDeposu {
  Durum durum;
  std::size_t yazma = 0;
  std::optional<CihazBeyani> sonBeyan;
  Hata hata;

  Beklenen<Durum> Yukle(bool* yeni = nullptr) override {
    if (yeni != nullptr) *yeni = false;
    return durum;
  }
  Hata CihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan = nullptr) override {
    if (hata) return hata;
    ++yazma;
    durum.cihazlar[kayit.pubkey] = kayit;
    if (beyan != nullptr) sonBeyan = *beyan;
    return {};
  }
  Hata CihazSil(const std::string& pubkey) override {
    if (hata) return hata;
    ++yazma;
    durum.cihazlar.erase(pubkey);
    return {};
  }
};

// Audit notes kept in memory; with `tutucu` set, each write first waits until it is cleared.
struct BellekDenetim : DenetimYazicisi {
  std::vector<DenetimNotu> notlar;  // read once the relay's writes are waited for
  std::mutex kilit;
  std::condition_variable kosul;
  bool tutucu = false;

  Hata Yaz(const DenetimNotu& n) override {
    std::unique_lock k(kilit);
    kosul.wait(k, [this] { return !tutucu; });
    notlar.push_back(n);
    return {};
  }
  void Tut(bool tut) {
    {
      std::lock_guard k(kilit);
      tutucu = tut;
    }
    kosul.notify_all();
  }
};

}  // namespace yorvel::relay::test
