/*
 * Sets up the client under test: a key ring in a temporary directory, and a Duzenek that fills the
 * client's configuration with callbacks, the test clock and the in-memory transport. Each callback
 * appends what it gets to a vector under kilit_ and then signals OrtakOlaylar, so a test waiting
 * on that shared event can check again. Baslat must come first: it builds the client and runs
 * Calistir on its own thread under a cancellable process context. Durdur and Sonuc then collect
 * the result, and the destructor stops a client that is still running.
 */
#include <cstdio>

#include "sahte.h"

namespace yorvel::baglanti::test {

// dizin can be built from kok here only because kok is declared before it.
GeciciAnahtarlik::GeciciAnahtarlik() : dizin(kok.Yol("anahtar")) {
  auto h = anahtar::Yukle(dizin);
  // On failure halka stays null, and Duzenek passes that null on as yap.Anahtarlik.
  if (!h) {
    ADD_FAILURE() << "anahtarlık kurulamadı: " << h.hata().Metin();
    return;
  }
  halka = *h;
}

Duzenek::Duzenek() {
  // Kaydet checks the signature against kHost, "relay.test", so registration succeeds only if the
  // client signs with this host in lower case and without the port.
  yap.RelayURL = "wss://Relay.TEST:8443/vori/ws";
  yap.Anahtarlik = anahtar.halka;
  yap.Arayuz = arayuz;
  yap.Platform = "windows";
  yap.Ad = "masa-1";
  yap.Surum = "1.2.3";
  yap.Yetenekler = {"sistem_bilgisi", "program_kur"};
  yap.UI = true;
  yap.IcAgIzin = false;
  // The record is made under the lock and the signal is sent after it is released; every callback
  // below follows this pattern.
  yap.KodGeldi = [this](const std::string& kod) {
    {
      std::lock_guard k(kilit_);
      kodlar_.push_back(kod);
    }
    OrtakOlaylar().Bildir();
  };
  yap.BaglantiSorunu = [this](const std::string& neden, bool koptu) {
    {
      std::lock_guard k(kilit_);
      sorunlar_.push_back((koptu ? "koptu: " : "") + neden);
    }
    OrtakOlaylar().Bildir();
  };
  yap.KodPencere = [this](bool goster) {
    {
      std::lock_guard k(kilit_);
      kodPencereleri_.push_back(goster);
    }
    OrtakOlaylar().Bildir();
  };
  yap.Gunlukcu = gunluk.Ptr();
  yap.TakmaAdGeldi = [this](const std::string& ad) {
    {
      std::lock_guard k(kilit_);
      takmaAdlar_.push_back(ad);
    }
    OrtakOlaylar().Bildir();
  };
  yap.TakmaAdSonuc = [this](const protokol::TakmaAdSonuc& s) {
    {
      std::lock_guard k(kilit_);
      takmaAdSonuclari_.push_back(s);
    }
    OrtakOlaylar().Bildir();
  };
  saat->beklemelerKendiGecer = true;
  // Cycles through rastgele: with {0.2, 0.8} the client gets 0.2, 0.8, 0.2 and so on.
  yap.Rastgele = [this] {
    const double r = rastgele[rastgeleSira_ % rastgele.size()];
    ++rastgeleSira_;
    return r;
  };
  yap.YurutucuUret = [this](bool icAgIzin) {
    // The executor gets a copy, so adding the system reader leaves the test's servisler unchanged
    // for later sessions.
    komut::Servisler s = servisler;
    s.Koy<komut::SistemOkuyucu>(sistem);
    return komut::YeniYurutucu(icAgIzin, s);
  };
}

Duzenek::~Duzenek() {
  // The thread must be joined before the members it uses are destroyed.
  if (calisan_.joinable()) (void)Durdur();
  // A failure is read together with what the client logged.
  if (::testing::Test::HasFailure()) {
    for (const auto& satir : gunluk.Satirlar()) std::fprintf(stderr, "  ajan| %s\n", satir.c_str());
  }
}

void Duzenek::Baslat() {
  istemci = Istemci::Yeni(yap, tasima);
  std::tie(surec_, durdur_) = Baglam::Iptalli(Baglam::Arka(saat));
  calisan_ = std::thread([this] {
    Hata h = istemci->Calistir(surec_);
    {
      std::lock_guard k(kilit_);
      sonuc_ = h;
      bitti_ = true;
    }
    OrtakOlaylar().Bildir();
  });
}

Hata Duzenek::Durdur() {
  durdur_();
  // Releases any command the system reader is holding, since Calistir could otherwise stay blocked
  // on it.
  sistem->birak->Ver();
  return Sonuc();
}

Hata Duzenek::Sonuc() {
  const bool bitti = OrtakOlaylar().Bekle([this] {
    std::lock_guard k(kilit_);
    return bitti_;
  });
  EXPECT_TRUE(bitti) << "Calistir dönmedi";
  // Cancels and releases again so that the join below can return.
  if (!bitti) {
    durdur_();
    sistem->birak->Ver();
  }
  calisan_.join();
  std::lock_guard k(kilit_);
  return sonuc_;
}

std::shared_ptr<RelayUcu> Duzenek::BaglanKaydol(const std::string& kod, const std::string& takmaAd) {
  auto relay = tasima->Kabul();
  if (!relay) return nullptr;
  if (!Kaydet(*relay, kHost, kod, takmaAd)) return nullptr;
  return relay;
}

std::vector<std::string> Duzenek::Kodlar() {
  std::lock_guard k(kilit_);
  return kodlar_;
}

std::vector<std::string> Duzenek::Sorunlar() {
  std::lock_guard k(kilit_);
  return sorunlar_;
}

std::vector<bool> Duzenek::KodPencereleri() {
  std::lock_guard k(kilit_);
  return kodPencereleri_;
}

std::vector<std::string> Duzenek::TakmaAdlar() {
  std::lock_guard k(kilit_);
  return takmaAdlar_;
}

std::vector<protokol::TakmaAdSonuc> Duzenek::TakmaAdSonuclari() {
  std::lock_guard k(kilit_);
  return takmaAdSonuclari_;
}

}  // namespace yorvel::baglanti::test
