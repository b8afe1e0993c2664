// Registration (kayit → meydan → imza → kayit_ok / kayit_hata), the known keys, and alias requests.
#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/kurallar.h"
#include "relay/cekirdek/cekirdek.h"
#include "relay/cekirdek/kod.h"

namespace yorvel::relay {
namespace {

// A known key's last registration is written down when the recorded one is this old, not at every
// registration.
constexpr std::chrono::hours kGorulmeAdimi{24};

// A fingerprint of what a device says of itself; equal words give equal prints within a process.
std::size_t beyanIzi(const CihazBeyani& b) {
  std::string s = b.ad + '\0' + b.platform + '\0' + b.surum + '\0' + (b.ui ? "1" : "0") + '\0' + b.anahtarOzeti;
  if (b.yetenekler) {
    s += '\1';
    for (const std::string& y : *b.yetenekler) s += '\0' + y;
  }
  std::size_t iz = std::hash<std::string>{}(s);
  return iz == 0 ? 1 : iz;  // 0 means "not yet"
}

}  // namespace

void Relay::kayitGeldi(std::uint64_t id, Baglanti& b, const protokol::Kayit& k) {
  b.kayit = k;
  // A key already known costs its source nothing unless its signature fails (imzaGeldi): devices
  // behind one address all come back at once after a restart, and a stranger behind the same
  // address cannot spend their allowance with made-up keys.
  b.bilinenAnahtar = durum_.cihazlar.count(k.Pubkey) != 0;
  if (!b.bilinenAnahtar && !kayitHakkiAl(b.kaynak)) {
    log_->Uyari("kaynaktan çok sık kayıt", {Alan("baglanti", static_cast<std::int64_t>(id)), Alan("kaynak", b.kaynak)});
    reddet(b, "dolu");
    return kapat(b);
  }
  if (k.Proto < ayarlar_.enAzProto) {
    reddet(b, "guncelle");
    return kapat(b);
  }
  auto genel = protokol::PubkeyCoz(k.Pubkey);
  b.nonce.assign(32, 0);
  Hata rastgele = genel ? protokol::RastgeleDoldur(b.nonce) : genel.hata();
  if (rastgele) {
    log_->Hatali("meydan hazırlanamadı", {HataAlani(rastgele)});
    return kapat(b);
  }
  b.genel = std::move(*genel);
  b.zaman = ZamanMetni(saat_->DuvarSimdi());
  protokol::Meydan m;
  m.Nonce = protokol::Base64Kodla(b.nonce);
  m.Zaman = b.zaman;
  if (!gonder(b, m)) return kapat(b);
  b.asama = Asama::ImzaBekleniyor;
  log_->Bilgi("meydan gönderildi", {Alan("baglanti", static_cast<std::int64_t>(id)),
                                   Alan("parmak_izi", protokol::ParmakIzi(k.Pubkey))});
}

void Relay::imzaGeldi(std::uint64_t id, Baglanti& b, const protokol::Imza& m) {
  bool dogru = false;
  for (const std::string& host : ayarlar_.hostlar) {
    Baytlar mesaj = protokol::MeydanMesaji(b.nonce, host, b.zaman);
    if (protokol::ImzaDogrula(b.genel, mesaj, m.Imza)) {
      dogru = true;
      break;
    }
  }
  if (!dogru) {
    if (b.bilinenAnahtar) kayitHakkiAl(b.kaynak);  // a failure is charged; it is refused anyway
    reddet(b, "imza");
    return kapat(b);
  }
  const std::string& pub = b.kayit.Pubkey;
  std::string kod = KodTuret(durum_.sir, b.genel);
  auto sahip = kodSahibi_.find(kod);
  if (sahip != kodSahibi_.end() && sahip->second != pub) {
    reddet(b, "cakisma");
    return kapat(b);
  }
  auto mevcut = cihazlar_.find(kod);
  if (mevcut == cihazlar_.end() && cihazlar_.size() >= ayarlar_.enCokCihaz) {
    reddet(b, "dolu");
    return kapat(b);
  }
  const auto simdi = saat_->DuvarSimdi();
  CihazBeyani beyan{b.kayit.Ad, b.kayit.Platform, b.kayit.Surum, b.kayit.Yetenekler, b.kayit.UI,
                    b.kayit.AnahtarOzeti};
  const std::size_t iz = beyanIzi(beyan);
  if (sahip == kodSahibi_.end()) {
    if (!anahtarYeriAc()) {
      reddet(b, "dolu");
      return kapat(b);
    }
    CihazKaydi& yeni = durum_.cihazlar[pub] = CihazKaydi{pub, kod, "", simdi, iz};
    kodSahibi_[kod] = pub;
    auto ortak = depo_->CihazOku(pub);
    if (!ortak) log_->Hatali("durum okunamadı", {HataAlani(ortak.hata())});
    const bool baskasiBiliyor = ortak && ortak->has_value() && (*ortak)->kod == kod;
    if (baskasiBiliyor) {
      yeni.takmaAd = (*ortak)->takmaAd;
      if (!yeni.takmaAd.empty()) adSahibi_[yeni.takmaAd] = pub;
    }
    // The code follows from the key and the secret alone; a failed write only loses the collision
    // guard for this key across a restart, so the registration goes on. A store shared with other
    // relays that holds the code for another key refuses it: the same collision as one seen here.
    if (cihazYaz(yeni, &beyan)) {
      if (auto a = adSahibi_.find(yeni.takmaAd); a != adSahibi_.end() && a->second == pub) adSahibi_.erase(a);
      kodSahibi_.erase(kod);
      durum_.cihazlar.erase(pub);
      reddet(b, "cakisma");
      return kapat(b);
    }
    if (!baskasiBiliyor) {
      denetle({kSistemOperatoru, b.kaynak, "cihaz-ilk-goruldu", protokol::ParmakIzi(pub), kod,
               {{"ad", b.kayit.Ad}, {"platform", b.kayit.Platform}, {"surum", b.kayit.Surum}}});
    }
  } else if (CihazKaydi& bilinen = durum_.cihazlar[pub];
             simdi - bilinen.sonGorulme >= kGorulmeAdimi || bilinen.beyanIzi != iz) {
    // Written when the recorded date is old or the device says something new of itself.
    if (simdi - bilinen.sonGorulme >= kGorulmeAdimi) bilinen.sonGorulme = simdi;
    bilinen.beyanIzi = iz;
    (void)cihazYaz(bilinen, &beyan);
  }
  if (mevcut != cihazlar_.end()) {
    // The same key registers again: the newer connection takes over.
    Cihaz& eski = mevcut->second;
    cihazOturumlariniBitir(eski, "yeniden_baglandi", b.kaynak);
    if (Baglanti* eb = baglantiBul(eski.baglanti)) kapat(*eb);
    log_->Bilgi("eski bağlantı devralındı", {Alan("kod", protokol::KodMaskele(kod))});
    cihazlar_.erase(mevcut);
  }
  cihazlar_[kod] = Cihaz{id, {}, {}};
  b.kod = kod;
  b.asama = Asama::Kayitli;
  b.kayitli = saat_->DuvarSimdi();
  b.ucu->KayitOldu();
  protokol::KayitOk ok;
  ok.Kod = kod;
  ok.TakmaAd = durum_.cihazlar[pub].takmaAd;
  gonder(b, ok);
  ++olcum_.kayit;
  log_->Bilgi("cihaz kayıt oldu",
              {Alan("baglanti", static_cast<std::int64_t>(id)), Alan("kod", protokol::KodMaskele(kod)),
               Alan("takma_ad", ok.TakmaAd), Alan("parmak_izi", protokol::ParmakIzi(pub)),
               Alan("ad", b.kayit.Ad), Alan("surum", b.kayit.Surum)});
  olay("cihaz_baglandi", kod, "", "", nullptr);
}

void Relay::takmaAdGeldi(Baglanti& b, const protokol::TakmaAd& m) {
  CihazKaydi& kayit = durum_.cihazlar[b.kayit.Pubkey];
  protokol::TakmaAdSonuc sonuc;
  sonuc.TakmaAd = kayit.takmaAd;
  auto yeni = protokol::TakmaAdNormalize(m.TakmaAd);
  if (!yeni || protokol::KodGecerli(*yeni)) {
    sonuc.Neden = "gecersiz";  // six digits would read as an access code, perhaps another device's
  } else if (!yeni->empty() && adSahibi_.count(*yeni) != 0 && adSahibi_[*yeni] != kayit.pubkey) {
    sonuc.Neden = "dolu";
  } else if (*yeni == kayit.takmaAd) {
    sonuc.Ok = true;
  } else {
    std::string eski = kayit.takmaAd;
    kayit.takmaAd = *yeni;
    if (Hata h = depoda([&](DurumDeposu& d) { return d.CihazYaz(kayit); }); h && h.Iceriyor(ErrCakisma())) {
      // Another relay on the same store gave it to another device first.
      kayit.takmaAd = eski;
      sonuc.Neden = "dolu";
    } else if (h) {
      // Not kept across a restart, so not granted; but the alias is not at fault, and the agent's
      // answers have no word for a storage failure: it gets none, and the desk is told.
      kayit.takmaAd = eski;
      log_->Hatali("durum yazılamadı, takma ad kaydedilemedi",
                   {Alan("kod", protokol::KodMaskele(b.kod)), HataAlani(h)});
      olay("depolama_hatasi", b.kod, "", h.Metin(), nullptr);
      return;
    } else {
      if (!eski.empty()) adSahibi_.erase(eski);
      if (!yeni->empty()) adSahibi_[*yeni] = kayit.pubkey;
      denetle({kSistemOperatoru, b.kaynak, "takma-ad-degisti", protokol::ParmakIzi(kayit.pubkey), b.kod,
               {{"eski", eski}, {"yeni", *yeni}}});
      sonuc.Ok = true;
      sonuc.TakmaAd = *yeni;
    }
  }
  gonder(b, sonuc);
  log_->Bilgi("takma ad isteği", {Alan("kod", protokol::KodMaskele(b.kod)), Alan("ok", sonuc.Ok),
                                  Alan("takma_ad", sonuc.TakmaAd), Alan("neden", sonuc.Neden)});
}

// A generic cell-rate check: each registration moves the source's "whole again" time one interval
// on, and that time may run at most kayitHakki intervals ahead of now.
bool Relay::kayitHakkiAl(const std::string& kaynak) {
  const auto simdi = saat_->DuvarSimdi();
  auto& dolar = kayitHakkiDolar_[kaynak];
  const auto sonra = std::max(dolar, simdi) + ayarlar_.kayitAraligi;
  if (sonra - simdi > ayarlar_.kayitAraligi * ayarlar_.kayitHakki) return false;
  dolar = sonra;
  return true;
}

// Keys unseen for unutmaSuresi go; connected devices keep theirs. At start and then hourly (from
// Tik), not at every registration: it reads every known key.
void Relay::eskiAnahtarlariUnut() {
  const auto simdi = saat_->DuvarSimdi();
  sonUnutma_ = simdi;
  std::size_t unutulan = 0;
  for (auto it = durum_.cihazlar.begin(); it != durum_.cihazlar.end();) {
    if (simdi - it->second.sonGorulme >= ayarlar_.unutmaSuresi && cihazlar_.count(it->second.kod) == 0) {
      it = anahtarUnut(it);
      ++unutulan;
    } else {
      ++it;
    }
  }
  unutulduYaz(unutulan);
}

// Room for one more known key: at the cap, the longest unseen ones go. Connected devices keep
// theirs; false when only theirs are left.
bool Relay::anahtarYeriAc() {
  const auto bagli = [this](const CihazKaydi& c) { return cihazlar_.count(c.kod) != 0; };
  std::size_t unutulan = 0;
  bool yer = true;
  while (durum_.cihazlar.size() >= ayarlar_.enCokAnahtar) {
    auto eski = durum_.cihazlar.end();
    for (auto it = durum_.cihazlar.begin(); it != durum_.cihazlar.end(); ++it) {
      if (bagli(it->second)) continue;
      if (eski == durum_.cihazlar.end() || it->second.sonGorulme < eski->second.sonGorulme) eski = it;
    }
    if (eski == durum_.cihazlar.end()) {
      yer = false;
      break;
    }
    anahtarUnut(eski);
    ++unutulan;
  }
  unutulduYaz(unutulan);
  return yer;
}

void Relay::unutulduYaz(std::size_t unutulan) {
  if (unutulan > 0) {
    log_->Bilgi("anahtarlar unutuldu", {Alan("sayi", static_cast<std::int64_t>(unutulan)),
                                        Alan("kalan", static_cast<std::int64_t>(durum_.cihazlar.size()))});
  }
}

std::map<std::string, CihazKaydi>::iterator Relay::anahtarUnut(std::map<std::string, CihazKaydi>::iterator it) {
  const CihazKaydi& c = it->second;
  if (auto k = kodSahibi_.find(c.kod); k != kodSahibi_.end() && k->second == c.pubkey) kodSahibi_.erase(k);
  if (auto a = adSahibi_.find(c.takmaAd); a != adSahibi_.end() && a->second == c.pubkey) adSahibi_.erase(a);
  if (Hata h = depoda([&](DurumDeposu& d) { return d.CihazSil(c.pubkey); })) log_->Hatali("durum yazılamadı", {HataAlani(h)});
  return durum_.cihazlar.erase(it);
}

bool Relay::cihazYaz(const CihazKaydi& kayit, const CihazBeyani* beyan) {
  Hata h = depoda([&](DurumDeposu& d) { return d.CihazYaz(kayit, beyan); });
  if (h && h.Iceriyor(ErrCakisma())) return true;
  if (h) log_->Hatali("durum yazılamadı", {HataAlani(h)});
  return false;
}

Hata Relay::depoda(const std::function<Hata(DurumDeposu&)>& is) {
  const auto bas = saat_->Simdi();
  Hata h = is(*depo_);
  olcum_.depoYazma.Ekle(std::chrono::duration_cast<std::chrono::nanoseconds>(saat_->Simdi() - bas));
  return h;
}

}  // namespace yorvel::relay
