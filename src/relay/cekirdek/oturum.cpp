// Sessions: the operator's requests, commands and closes, and the agent's decisions, results and
// closes. A device has at most one pending request and one active session.
#include <algorithm>

#include "protokol/kurallar.h"
#include "relay/cekirdek/cekirdek.h"
#include "temel/metin.h"

namespace yorvel::relay {

void Relay::oturumBitir(Cihaz& c, const std::string& oturum, std::string_view neden) {
  if (oturum.empty()) return;
  std::string id = oturum;  // `oturum` may be one of the fields cleared below
  oturumlar_.erase(id);
  if (c.aktif == id) c.aktif.clear();
  if (c.bekleyen == id) c.bekleyen.clear();
  auto b = baglantilar_.find(c.baglanti);
  std::string kod = b != baglantilar_.end() ? b->second.kod : std::string();
  log_->Bilgi("oturum bitti", {Alan("oturum", id), Alan("neden", neden)});
  olay("oturum_bitti", kod, id, std::string(neden), nullptr);
  if (gecmis_) gecmiseYazildi(gecmis_->BitisYaz(id, std::string(neden), saat_->DuvarSimdi()), id);
}

void Relay::GecmisBagla(std::shared_ptr<OturumGecmisi> gecmis) {
  std::lock_guard<std::mutex> k(kilit_);
  gecmis_ = std::move(gecmis);
}

void Relay::gecmiseYazildi(const Hata& h, const std::string& oturum) {
  if (h) log_->Hatali("oturum geçmişi yazılamadı", {Alan("oturum", oturum), HataAlani(h)});
}

void Relay::cihazOturumlariniBitir(Cihaz& c, std::string_view neden) {
  oturumBitir(c, c.bekleyen, neden);
  oturumBitir(c, c.aktif, neden);
}

// Codes before aliases: a target that reads as six digits in any written form ("482 913") is an
// access code, and no alias is six digits.
Relay::Cihaz* Relay::cihazBul(std::string_view hedef) {
  auto normal = protokol::TakmaAdNormalize(hedef);
  if (!normal || normal->empty()) return nullptr;
  std::string kod = std::move(*normal);
  if (!protokol::KodGecerli(kod)) {
    auto sahip = adSahibi_.find(kod);
    if (sahip == adSahibi_.end()) return nullptr;
    kod = durum_.cihazlar[sahip->second].kod;
  }
  auto it = cihazlar_.find(kod);
  return it == cihazlar_.end() ? nullptr : &it->second;
}

void Relay::kararGeldi(Baglanti& b, const protokol::Karar& m) {
  Cihaz& c = cihazlar_[b.kod];
  if (c.bekleyen != m.OturumID) {
    if (m.OturumID == c.aktif) return;  // a repeated decision changes nothing
    log_->Uyari("beklenmeyen karar yok sayıldı", {Alan("oturum", m.OturumID), Alan("onay", m.Onay)});
    if (m.Onay) {
      // The operator withdrew the request or it timed out: end what the agent just opened.
      protokol::Kapat k;
      k.OturumID = m.OturumID;
      k.Neden = "tamam";
      gonder(b, k);
    }
    return;
  }
  c.bekleyen.clear();
  log_->Bilgi("karar geldi", {Alan("oturum", m.OturumID), Alan("onay", m.Onay), Alan("neden", m.Neden)});
  olay("karar", b.kod, m.OturumID, "", &m);
  if (gecmis_) {
    const auto simdi = saat_->DuvarSimdi();
    gecmiseYazildi(gecmis_->KararYaz(m.OturumID, m.Onay, m.Neden, simdi), m.OturumID);
    if (!m.Onay) gecmiseYazildi(gecmis_->BitisYaz(m.OturumID, "reddedildi", simdi), m.OturumID);
  }
  if (!m.Onay) {
    oturumlar_.erase(m.OturumID);
    return;
  }
  // Accepting a new request replaces the active session on the agent as well.
  if (!c.aktif.empty()) oturumBitir(c, c.aktif, "yeni_oturum");
  oturumlar_[m.OturumID].aktif = true;
  c.aktif = m.OturumID;
}

void Relay::sonucGeldi(Baglanti& b, const protokol::Sonuc& m) {
  const Cihaz& c = cihazlar_[b.kod];
  if (c.aktif.empty() || c.aktif != m.OturumID) {
    log_->Uyari("aktif olmayan oturumun sonucu yok sayıldı", {Alan("oturum", m.OturumID)});
    return;
  }
  log_->Bilgi("sonuç geldi", {Alan("oturum", m.OturumID), Alan("komut_id", m.KomutID), Alan("ok", m.Ok)});
  olay("sonuc", b.kod, m.OturumID, "", &m);
  if (gecmis_) gecmiseYazildi(gecmis_->SonucYaz(m, saat_->DuvarSimdi()), m.OturumID);
}

void Relay::kapatGeldi(Baglanti& b, const protokol::Kapat& m) {
  Cihaz& c = cihazlar_[b.kod];
  if (c.aktif.empty() || c.aktif != m.OturumID) {
    log_->Uyari("aktif olmayan oturum için kapat yok sayıldı", {Alan("oturum", m.OturumID)});
    return;
  }
  olay("kapat", b.kod, m.OturumID, m.Neden, &m);
  oturumBitir(c, c.aktif, m.Neden);
}

std::vector<CihazBilgisi> Relay::Cihazlar() const {
  std::lock_guard<std::mutex> k(kilit_);
  std::vector<CihazBilgisi> liste;
  for (const auto& [kod, c] : cihazlar_) {
    auto b = baglantilar_.find(c.baglanti);
    if (b == baglantilar_.end()) continue;
    const protokol::Kayit& kayit = b->second.kayit;
    CihazBilgisi bilgi;
    bilgi.kod = kod;
    auto d = durum_.cihazlar.find(kayit.Pubkey);
    if (d != durum_.cihazlar.end()) bilgi.takmaAd = d->second.takmaAd;
    bilgi.ad = kayit.Ad;
    bilgi.platform = kayit.Platform;
    bilgi.surum = kayit.Surum;
    if (kayit.Yetenekler) bilgi.yetenekler = *kayit.Yetenekler;
    bilgi.ui = kayit.UI;
    bilgi.baglandi = b->second.kayitli;
    bilgi.aktifOturum = c.aktif;
    bilgi.bekleyenOturum = c.bekleyen;
    liste.push_back(std::move(bilgi));
  }
  return liste;
}

Beklenen<std::string> Relay::IstekGonder(const IstekTalebi& talep) {
  std::lock_guard<std::mutex> k(kilit_);
  Cihaz* c = cihazBul(talep.hedef);
  if (c == nullptr) return ErrCihazYok();
  if (!c->bekleyen.empty()) return ErrIstekBekliyor();
  Baglanti& b = baglantilar_.at(c->baglanti);
  if (b.kayit.Yetenekler) {
    const auto& yetenekler = *b.kayit.Yetenekler;
    for (const std::string& ad : talep.komutlar) {
      if (std::find(yetenekler.begin(), yetenekler.end(), ad) == yetenekler.end()) {
        return Hata::Yeni("relay: cihaz bu komutu sunmuyor: " + Tirnakla(protokol::kisalt(ad, 32)));
      }
    }
  }
  auto id = yeniKimlik();
  if (!id) return id.hata();
  protokol::Istek istek;
  istek.OturumID = *id;
  istek.Metin = talep.metin;
  istek.Komutlar = talep.komutlar;
  istek.ZamanAsimiSn = talep.sureSn;
  auto cerceve = protokol::Paketle(&istek);
  if (!cerceve) return Hata::Sar("relay: istek geçersiz: ", cerceve.hata());
  b.ucu->Gonder(std::move(*cerceve));
  Oturum& o = oturumlar_[*id];
  o.kod = b.kod;
  o.komutlar.insert(talep.komutlar.begin(), talep.komutlar.end());
  o.sonTarih = saat_->DuvarSimdi() + std::chrono::seconds(talep.sureSn) + ayarlar_.kararPayi;
  c->bekleyen = *id;
  log_->Bilgi("istek gönderildi", {Alan("oturum", *id), Alan("kod", protokol::KodMaskele(b.kod)),
                                  Alan("komutlar", talep.komutlar)});
  olay("istek", b.kod, *id, "", &istek);
  if (gecmis_) {
    GecmisIstek kayit{*id, b.kod, b.kayit.Pubkey, "", talep.metin, talep.komutlar, talep.sureSn,
                      saat_->DuvarSimdi()};
    gecmiseYazildi(gecmis_->IstekYaz(kayit), *id);
  }
  return *id;
}

Beklenen<std::string> Relay::KomutGonder(std::string_view oturum, std::string_view ad,
                                         protokol::Harita parametreler) {
  std::lock_guard<std::mutex> k(kilit_);
  auto o = oturumlar_.find(std::string(oturum));
  if (o == oturumlar_.end()) return ErrOturumYok();
  if (!o->second.aktif) return ErrOturumKabulsuz();
  if (o->second.komutlar.count(std::string(ad)) == 0) return ErrKomutListedeYok();
  protokol::Komut komut;
  komut.OturumID = std::string(oturum);
  komut.KomutID = "k" + std::to_string(++komutSayaci_);
  komut.Komut = std::string(ad);
  komut.Parametreler = std::move(parametreler);
  auto cerceve = protokol::Paketle(&komut);
  if (!cerceve) return Hata::Sar("relay: komut geçersiz: ", cerceve.hata());
  Baglanti& b = baglantilar_.at(cihazlar_.at(o->second.kod).baglanti);
  b.ucu->Gonder(std::move(*cerceve));
  log_->Bilgi("komut gönderildi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut),
                                  Alan("komut_id", komut.KomutID)});
  olay("komut", b.kod, komut.OturumID, "", &komut);
  if (gecmis_) gecmiseYazildi(gecmis_->KomutYaz(komut, saat_->DuvarSimdi()), komut.OturumID);
  return komut.KomutID;
}

Hata Relay::OturumKapat(std::string_view oturum) {
  std::lock_guard<std::mutex> k(kilit_);
  auto o = oturumlar_.find(std::string(oturum));
  if (o == oturumlar_.end()) return ErrOturumYok();
  Cihaz& c = cihazlar_.at(o->second.kod);
  // Also for a request that still waits for the user's answer: the agent takes its question off
  // the screen and owes no decision.
  protokol::Kapat kapatMesaji;
  kapatMesaji.OturumID = std::string(oturum);
  kapatMesaji.Neden = "tamam";
  if (auto b = baglantilar_.find(c.baglanti); b != baglantilar_.end()) gonder(b->second, kapatMesaji);
  oturumBitir(c, std::string(oturum), "operator");
  return {};
}

}  // namespace yorvel::relay
