// Connections, frame dispatch, time-outs and the shared helpers of the core.
#include <algorithm>
#include <cstdio>

#include "protokol/imza.h"
#include "protokol/kurallar.h"
#include "relay/cekirdek/cekirdek.h"

namespace yorvel::relay {

// Each error is a function-local static built once, so every call returns the same object; this is
// what lets callers compare errors by identity.
const Hata& ErrCihazYok() {
  static const Hata h = Hata::Yeni("relay: cihaz bağlı değil");
  return h;
}
const Hata& ErrOturumYok() {
  static const Hata h = Hata::Yeni("relay: oturum bulunamadı");
  return h;
}
const Hata& ErrIstekBekliyor() {
  static const Hata h = Hata::Yeni("relay: cihazın yanıt bekleyen bir isteği var");
  return h;
}
const Hata& ErrOturumKabulsuz() {
  static const Hata h = Hata::Yeni("relay: oturum kabul edilmedi");
  return h;
}
const Hata& ErrKomutListedeYok() {
  static const Hata h = Hata::Yeni("relay: komut istekte listelenmedi");
  return h;
}
const Hata& ErrOturumBaskasinin() {
  static const Hata h = Hata::Yeni("relay: oturum başka bir operatörün");
  return h;
}

// A null logger or clock falls back to standard-error logging and the real clock; yazici_ is
// initialised last, after log_, which it copies.
Relay::Relay(RelayAyarlari ayarlar, Durum durum, std::shared_ptr<DurumDeposu> depo, GunlukcuPtr gunluk,
             SaatPtr saat)
    : ayarlar_(std::move(ayarlar)),
      depo_(std::move(depo)),
      log_(gunluk ? std::move(gunluk) : Gunlukcu::StandartHataya()),
      saat_(saat ? std::move(saat) : GercekSaat()),
      durum_(std::move(durum)),
      yazici_(log_) {
  const auto simdi = saat_->DuvarSimdi();
  for (auto& [pub, c] : durum_.cihazlar) {
    bool degisti = false;
    // A stored device with no last-seen time is dated now, in whole seconds, instead of staying at
    // the epoch.
    if (c.sonGorulme == std::chrono::system_clock::time_point{}) {
      c.sonGorulme = std::chrono::time_point_cast<std::chrono::seconds>(simdi);  // not known: from now
      degisti = true;
    }
    if (protokol::KodGecerli(c.takmaAd)) {
      // Kept by an older relay; it would read as another device's access code.
      log_->Uyari("kod biçimindeki takma ad bırakıldı", {Alan("takma_ad", c.takmaAd)});
      c.takmaAd.clear();
      degisti = true;
    }
    // Only changed records are written back; the collision result is ignored here.
    if (degisti) (void)cihazYaz(c, nullptr);
    // The code and alias indexes are rebuilt from the loaded state, so they cover every known key,
    // connected or not.
    kodSahibi_[c.kod] = pub;
    if (!c.takmaAd.empty()) adSahibi_[c.takmaAd] = pub;
  }
  // Forgetting runs once at start; Tik then repeats it at most hourly, measured against
  // sonUnutma_.
  eskiAnahtarlariUnut();
  anahtarYeriAc();
}

// Blocks until the writer thread has done every queued history and audit write.
Relay::~Relay() { yazici_.Bekle(); }

std::uint64_t Relay::Baglandi(std::shared_ptr<BaglantiUcu> ucu, std::string kaynak) {
  std::lock_guard<std::mutex> k(kilit_);
  // Identifiers start at 1 and only grow, so a late Geldi or Koptu for a removed connection finds
  // nothing.
  std::uint64_t id = sonrakiBaglanti_++;
  Baglanti& b = baglantilar_[id];
  b.ucu = std::move(ucu);
  b.kaynak = std::move(kaynak);
  b.acildi = saat_->DuvarSimdi();
  log_->Bilgi("bağlantı açıldı", {Alan("baglanti", static_cast<std::int64_t>(id))});
  return id;
}

void Relay::Geldi(std::uint64_t id, std::string_view cerceve) {
  auto mesaj = protokol::Coz(cerceve);  // pure: decoded before the lock is taken
  std::lock_guard<std::mutex> k(kilit_);
  Baglanti* b = baglantiBul(id);
  // A Kapali connection stays in the map until Koptu removes it; frames arriving meanwhile are
  // dropped.
  if (b == nullptr || b->asama == Asama::Kapali) return;
  if (!mesaj) {
    log_->Uyari("geçersiz çerçeve, bağlantı kapatılıyor",
                {Alan("baglanti", static_cast<std::int64_t>(id)), HataAlani(mesaj.hata())});
    // Only a connection that is still registering gets a "gecersiz" registration error; a
    // registered device is closed without one.
    if (b->asama != Asama::Kayitli) reddet(*b, "gecersiz");
    kapat(*b);
    return;
  }
  const protokol::Mesaj* m = mesaj->get();
  std::string_view tip = m->MesajTipi();
  // Each registration stage accepts only its expected type; anything else breaks out of the switch
  // to the rejection below. A registered device's unexpected types are only logged.
  switch (b->asama) {
    case Asama::KayitBekleniyor:
      if (tip == "kayit") return kayitGeldi(id, *b, static_cast<const protokol::Kayit&>(*m));
      break;
    case Asama::ImzaBekleniyor:
      if (tip == "imza") return imzaGeldi(id, *b, static_cast<const protokol::Imza&>(*m));
      break;
    case Asama::Kayitli:
      if (tip == "karar") return kararGeldi(*b, static_cast<const protokol::Karar&>(*m));
      if (tip == "sonuc") return sonucGeldi(*b, static_cast<const protokol::Sonuc&>(*m), cerceve.size());
      if (tip == "kapat") return kapatGeldi(*b, static_cast<const protokol::Kapat&>(*m));
      if (tip == "takma_ad") return takmaAdGeldi(*b, static_cast<const protokol::TakmaAd&>(*m));
      // A second "kayit" on a registered connection is answered with "zaten_bagli", and the
      // connection stays open.
      if (tip == "kayit") {
        gonder(*b, [] { protokol::KayitHata h; h.Neden = "zaten_bagli"; return h; }());
        return;
      }
      log_->Uyari("beklenmeyen mesaj yok sayıldı",
                  {Alan("baglanti", static_cast<std::int64_t>(id)), Alan("tip", tip)});
      return;
    case Asama::Kapali:
      return;
  }
  // A message out of order during registration.
  log_->Uyari("kayıt sırasında beklenmeyen mesaj",
              {Alan("baglanti", static_cast<std::int64_t>(id)), Alan("tip", tip)});
  reddet(*b, "gecersiz");
  kapat(*b);
}

void Relay::Koptu(std::uint64_t id) {
  std::lock_guard<std::mutex> k(kilit_);
  auto it = baglantilar_.find(id);
  if (it == baglantilar_.end()) return;
  Baglanti& b = it->second;
  if (!b.kod.empty()) {
    auto c = cihazlar_.find(b.kod);
    // The device entry is removed only if it still points at this connection, so a device that
    // registered again on a newer connection keeps its sessions.
    if (c != cihazlar_.end() && c->second.baglanti == id) {
      cihazOturumlariniBitir(c->second, "baglanti_koptu", b.kaynak);
      olay("cihaz_ayrildi", b.kod, "", "", nullptr);
      cihazlar_.erase(c);
    }
  }
  log_->Bilgi("bağlantı kapandı", {Alan("baglanti", static_cast<std::int64_t>(id))});
  baglantilar_.erase(it);
}

void Relay::Tik() {
  std::lock_guard<std::mutex> k(kilit_);
  auto simdi = saat_->DuvarSimdi();
  if (simdi - sonUnutma_ >= std::chrono::hours(1)) eskiAnahtarlariUnut();
  for (auto& [id, b] : baglantilar_) {
    bool bekliyor = b.asama == Asama::KayitBekleniyor || b.asama == Asama::ImzaBekleniyor;
    // Registration time counts from opening, across both stages; kapat only marks the connection,
    // which stays in the map until the transport calls Koptu.
    if (bekliyor && simdi - b.acildi >= ayarlar_.kayitSuresi) {
      log_->Uyari("kayıt süresi doldu", {Alan("baglanti", static_cast<std::int64_t>(id))});
      kapat(b);
    }
  }
  for (auto& [kod, c] : cihazlar_) {
    if (c.bekleyen.empty()) continue;
    auto o = oturumlar_.find(c.bekleyen);
    // Only a pending request has a deadline here; active sessions are not timed out by Tik.
    if (o != oturumlar_.end() && simdi >= o->second.sonTarih) {
      oturumBitir(c, c.bekleyen, "istek_zaman_asimi", "");
    }
  }
  // Drops sources whose allowance is whole again, since absence means whole.
  std::erase_if(kayitHakkiDolar_, [simdi](const auto& giris) { return giris.second <= simdi; });
}

// ---- helpers (under kilit_) ----

Relay::Baglanti* Relay::baglantiBul(std::uint64_t id) {
  auto it = baglantilar_.find(id);
  return it == baglantilar_.end() ? nullptr : &it->second;
}

// A frame that cannot be packed is logged and not sent, and the caller sees false; the connection
// stays open.
bool Relay::gonder(Baglanti& b, const protokol::Mesaj& m) {
  auto cerceve = protokol::Paketle(&m);
  if (!cerceve) {
    log_->Hatali("mesaj paketlenemedi", {Alan("tip", m.MesajTipi()), HataAlani(cerceve.hata())});
    return false;
  }
  b.ucu->Gonder(std::move(*cerceve));
  return true;
}

void Relay::reddet(Baglanti& b, std::string_view neden) {
  protokol::KayitHata h;
  h.Neden = std::string(neden);
  gonder(b, h);
  log_->Uyari("kayıt reddedildi",
              {Alan("neden", neden), Alan("parmak_izi", protokol::ParmakIzi(b.kayit.Pubkey))});
}

void Relay::kapat(Baglanti& b) {
  // A second call neither changes the stage nor closes the transport again.
  if (b.asama == Asama::Kapali) return;
  b.asama = Asama::Kapali;
  b.ucu->Kapat();
}

void Relay::olay(std::string tur, std::string kod, std::string oturum, std::string neden,
                 const protokol::Mesaj* mesaj) {
  // The owner is read from oturumlar_, so an event logged after its session is erased has an empty
  // owner.
  std::string sahip = oturumSahibi(oturum);
  OlayKaydi k{std::move(tur), std::move(kod), std::move(oturum), std::move(neden), {}, std::move(sahip)};
  if (mesaj != nullptr) {
    auto json = protokol::Paketle(mesaj);
    // A message that cannot be packed leaves `mesaj` empty, but the event is still recorded.
    if (json) k.mesaj = std::move(*json);
  }
  olaylar_.Ekle(k, saat_->DuvarSimdi());
}

std::string Relay::oturumSahibi(const std::string& oturum) const {
  auto o = oturumlar_.find(oturum);
  return o == oturumlar_.end() ? std::string() : o->second.operatorAdi;
}

void Relay::GecmisBagla(std::shared_ptr<OturumGecmisi> gecmis) {
  std::lock_guard<std::mutex> k(kilit_);
  gecmis_ = std::move(gecmis);
}

void Relay::DenetimBagla(std::shared_ptr<DenetimYazicisi> denetim) {
  std::lock_guard<std::mutex> k(kilit_);
  denetim_ = std::move(denetim);
}

void Relay::Denetle(DenetimNotu not_) {
  std::lock_guard<std::mutex> k(kilit_);
  denetle(std::move(not_));
}

void Relay::YazilanlariBekle() { yazici_.Bekle(); }

// The work captures what it needs by value: it runs after the lock is gone, perhaps after the
// session or the device is.
void Relay::gecmiseYaz(const std::string& oturum, std::function<Hata(OturumGecmisi&)> yaz) {
  // The work holds its own copy of the history pointer, so a later GecmisBagla that replaces
  // gecmis_ does not affect work already queued.
  if (!gecmis_) return;
  yazici_.Ekle([gecmis = gecmis_, log = log_, oturum, yaz = std::move(yaz)] {
    if (Hata h = yaz(*gecmis)) log->Hatali("oturum geçmişi yazılamadı", {Alan("oturum", oturum), HataAlani(h)});
  });
}

void Relay::denetle(DenetimNotu not_) {
  if (!denetim_) return;
  yazici_.Ekle([denetim = denetim_, log = log_, n = std::move(not_)] {
    if (Hata h = denetim->Yaz(n)) {
      log->Hatali("denetim kaydı yazılamadı", {Alan("eylem", n.eylem), Alan("konu", n.konu), HataAlani(h)});
    }
  });
}

// Draws 5 random bytes as 10 lowercase hex characters (0a 1b 2c 3d 4e gives "0a1b2c3d4e"; metin
// leaves room for the terminator). It draws again while that identifier is already a pending or
// active session, and ends with an error if the random source fails.
Beklenen<std::string> Relay::yeniKimlik() {
  for (;;) {
    std::uint8_t r[5];
    if (Hata h = protokol::RastgeleDoldur(r)) return Hata::Sar("relay: oturum kimliği üretilemedi: ", h);
    char metin[11];
    std::snprintf(metin, sizeof metin, "%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3], r[4]);
    if (oturumlar_.count(metin) == 0) return std::string(metin);
  }
}

}  // namespace yorvel::relay
