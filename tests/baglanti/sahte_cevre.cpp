#include <cstdio>
#include <filesystem>
#include <random>

#include "sahte.h"

namespace yorvel::baglanti::test {

Hata SahtePencere::Durum(std::string_view metin) {
  {
    std::lock_guard k(kilit_);
    if (kapandi_) return Hata::Yeni("pencere kapalı");
    durumlar_.emplace_back(metin);
  }
  OrtakOlaylar().Bildir();
  return {};
}

Hata SahtePencere::Kapat() {
  {
    std::lock_guard k(kilit_);
    kapandi_ = true;
  }
  kesildi_->Ver();
  OrtakOlaylar().Bildir();
  return {};
}

bool SahtePencere::Kapandi() {
  std::lock_guard k(kilit_);
  return kapandi_;
}

std::vector<std::string> SahtePencere::Durumlar() {
  std::lock_guard k(kilit_);
  return durumlar_;
}

namespace {
// What the client holds: a handle that forwards to the window the test looks at.
class PencereTutamagi final : public ui::OturumPenceresi {
 public:
  explicit PencereTutamagi(std::shared_ptr<SahtePencere> p) : p_(std::move(p)) {}
  Hata Durum(std::string_view metin) override { return p_->Durum(metin); }
  Hata Kapat() override { return p_->Kapat(); }
  SinyalPtr Kesildi() override { return p_->Kesildi(); }

 private:
  std::shared_ptr<SahtePencere> p_;
};
}  // namespace

ui::OnaySonucu SahteArayuz::Onay(const BaglamPtr& baglam, std::string_view soru) {
  OnayFn f;
  {
    std::lock_guard k(kilit_);
    sorular_.emplace_back(soru);
    f = onay_;
  }
  OrtakOlaylar().Bildir();
  return f ? f(baglam, soru) : ui::OnayKabul;
}

Beklenen<std::unique_ptr<ui::OturumPenceresi>> SahteArayuz::OturumAc(std::string_view baslik) {
  if (oturumAcilamaz) return Hata::Yeni("sahte: pencere açılamadı");
  auto p = std::make_shared<SahtePencere>();
  std::function<void()> acilirken;
  {
    std::lock_guard k(kilit_);
    basliklar_.emplace_back(baslik);
    pencereler_.push_back(p);
    acilirken = acilirken_;
  }
  OrtakOlaylar().Bildir();
  if (acilirken) acilirken();
  return std::unique_ptr<ui::OturumPenceresi>(std::make_unique<PencereTutamagi>(p));
}

void SahteArayuz::AcilirkenAyarla(std::function<void()> f) {
  std::lock_guard k(kilit_);
  acilirken_ = std::move(f);
}

void SahteArayuz::OnayAyarla(OnayFn f) {
  std::lock_guard k(kilit_);
  onay_ = std::move(f);
}

std::vector<std::string> SahteArayuz::Sorular() {
  std::lock_guard k(kilit_);
  return sorular_;
}

std::vector<std::string> SahteArayuz::Basliklar() {
  std::lock_guard k(kilit_);
  return basliklar_;
}

std::vector<std::shared_ptr<SahtePencere>> SahteArayuz::Pencereler() {
  std::lock_guard k(kilit_);
  return pencereler_;
}

ui::OnaySonucu CevapsizBekle(const BaglamPtr& baglam, std::string_view) {
  baglam->Bekle();
  return baglam->Neden().Ayni(ErrSureDoldu()) ? ui::OnayZamanAsimi : ui::OnayGosterilemedi;
}

std::string SahteSistem::Isletim() {
  ++girisler;
  OrtakOlaylar().Bildir();
  if (tut) birak->Bekle(kUzun);
  return "linux";
}

GunlukcuPtr Satirlar::Gunlukcu() {
  return std::make_shared<yorvel::Gunlukcu>([this](std::string_view satir) {
    {
      std::lock_guard k(kilit_);
      satirlar_.emplace_back(satir);
    }
    OrtakOlaylar().Bildir();
  });
}

bool Satirlar::Var(std::string_view parca) {
  std::lock_guard k(kilit_);
  for (const auto& s : satirlar_) {
    if (s.find(parca) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Satirlar::Hepsi() {
  std::lock_guard k(kilit_);
  return satirlar_;
}

GeciciAnahtarlik::GeciciAnahtarlik() {
  std::random_device rd;
  auto yol = std::filesystem::temp_directory_path() / ("yorvel-baglanti-" + std::to_string(rd()) + std::to_string(rd()));
  dizin = yol.string();
  auto h = anahtar::Yukle(dizin);
  if (!h) {
    ADD_FAILURE() << "anahtarlık kurulamadı: " << h.hata().Metin();
    return;
  }
  halka = *h;
}

GeciciAnahtarlik::~GeciciAnahtarlik() {
  std::error_code ec;
  std::filesystem::remove_all(dizin, ec);
}

Duzenek::Duzenek() {
  yap.RelayURL = "wss://Relay.TEST:8443/vori/ws";
  yap.Anahtarlik = anahtar.halka;
  yap.Arayuz = arayuz;
  yap.Platform = "windows";
  yap.Ad = "masa-1";
  yap.Surum = "1.2.3";
  yap.Yetenekler = {"sistem_bilgisi", "program_kur"};
  yap.UI = true;
  yap.IcAgIzin = false;
  yap.KodGeldi = [this](const std::string& kod) {
    {
      std::lock_guard k(kilit_);
      kodlar_.push_back(kod);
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
  yap.Gunlukcu = gunluk.Gunlukcu();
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
  yap.Rastgele = [this] {
    const double r = rastgele[rastgeleSira_ % rastgele.size()];
    ++rastgeleSira_;
    return r;
  };
  auto sistemOkuyucu = sistem;
  yap.YurutucuUret = [sistemOkuyucu](bool icAgIzin) {
    komut::Servisler s;
    s.Koy<komut::SistemOkuyucu>(sistemOkuyucu);
    return komut::YeniYurutucu(icAgIzin, s);
  };
}

Duzenek::~Duzenek() {
  if (calisan_.joinable()) (void)Durdur();
  // A failure is read together with what the client logged.
  if (::testing::Test::HasFailure()) {
    for (const auto& satir : gunluk.Hepsi()) std::fprintf(stderr, "  ajan| %s\n", satir.c_str());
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
  sistem->birak->Ver();
  return Sonuc();
}

Hata Duzenek::Sonuc() {
  const bool bitti = OrtakOlaylar().Bekle([this] {
    std::lock_guard k(kilit_);
    return bitti_;
  });
  EXPECT_TRUE(bitti) << "Calistir dönmedi";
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
