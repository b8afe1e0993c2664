// Sessions: the operator's requests, commands and closes, and the agent's decisions, results and
// closes. A device has at most one pending request and one active session.
#include <algorithm>

#include "protokol/json_yaz.h"
#include "protokol/kurallar.h"
#include "relay/cekirdek/cekirdek.h"
#include "temel/metin.h"

namespace yorvel::relay {

namespace {

// Joins the items with commas and no trailing comma, so an empty list gives an empty string.
std::string virgullu(const std::vector<std::string>& liste) {
  std::string s;
  for (const std::string& x : liste) s += (s.empty() ? "" : ",") + x;
  return s;
}

}  // namespace

// Prefixes the operator's display name, or the login name when there is no display name, to the
// text the agent's user will see.
std::string IstekMetni(const Cagiran& kim, std::string_view metin) {
  return "Operatör: " + (kim.gorunenAd.empty() ? kim.ad : kim.gorunenAd) + " — " + std::string(metin);
}

// Each session end goes through here: it logs the end, emits an "oturum_bitti" event, writes an
// audit record, drops the session, clears the device field holding it and records the end in
// history. An empty id does nothing.
void Relay::oturumBitir(Cihaz& c, const std::string& oturum, std::string_view neden, const std::string& adres) {
  if (oturum.empty()) return;
  std::string id = oturum;  // `oturum` may be one of the fields cleared below
  auto b = baglantilar_.find(c.baglanti);
  // The device's connection may already be gone, in which case the event and the audit record
  // carry an empty code.
  std::string kod = b != baglantilar_.end() ? b->second.kod : std::string();
  log_->Bilgi("oturum bitti", {Alan("oturum", id), Alan("neden", neden)});
  olay("oturum_bitti", kod, id, std::string(neden), nullptr);
  denetle({oturumSahibi(id), adres, "oturum-bitti", id, kod, {{"neden", std::string(neden)}}});
  oturumlar_.erase(id);
  // Only the field that holds this id is cleared, so ending the pending request leaves the active
  // session in place.
  if (c.aktif == id) c.aktif.clear();
  if (c.bekleyen == id) c.bekleyen.clear();
  // The lambda captures its own copies of the id, the reason and the time, so it does not depend
  // on the caller's strings.
  gecmiseYaz(id, [id, neden = std::string(neden), zaman = saat_->DuvarSimdi()](OturumGecmisi& g) {
    return g.BitisYaz(id, neden, zaman);
  });
}

void Relay::cihazOturumlariniBitir(Cihaz& c, std::string_view neden, const std::string& adres) {
  // The pending request ends first, then the active session. Each call does nothing when its field
  // is empty.
  oturumBitir(c, c.bekleyen, neden, adres);
  oturumBitir(c, c.aktif, neden, adres);
}

// Codes before aliases: a target that reads as six digits in any written form ("482 913") is an
// access code, and no alias is six digits.
Relay::Cihaz* Relay::cihazBul(std::string_view hedef) {
  auto normal = protokol::TakmaAdNormalize(hedef);
  // A target that cannot be normalised, or that normalises to nothing, names no device.
  if (!normal || normal->empty()) return nullptr;
  std::string kod = std::move(*normal);
  // A target that is not a valid code is looked up as an alias, and the alias's owner in the saved
  // state gives the code.
  if (!protokol::KodGecerli(kod)) {
    auto sahip = adSahibi_.find(kod);
    if (sahip == adSahibi_.end()) return nullptr;
    kod = durum_.cihazlar[sahip->second].kod;
  }
  // A known code whose device is not connected now also gives null.
  auto it = cihazlar_.find(kod);
  return it == cihazlar_.end() ? nullptr : &it->second;
}

void Relay::kararGeldi(Baglanti& b, const protokol::Karar& m) {
  Cihaz& c = cihazlar_[b.kod];
  // A decision counts only for the request this device has pending.
  if (c.bekleyen != m.OturumID) {
    if (m.OturumID == c.aktif) return;  // a repeated decision changes nothing
    log_->Uyari("beklenmeyen karar yok sayıldı", {Alan("oturum", m.OturumID), Alan("onay", m.Onay)});
    if (m.Onay) {
      // The operator withdrew the request or it timed out: end what the agent just opened.
      protokol::Kapat k;
      k.OturumID = m.OturumID;
      // The close gives "tamam" as its reason, the same reason the operator's own close sends.
      k.Neden = "tamam";
      gonder(b, k);
    }
    return;
  }
  // The pending slot is freed before any recording, so a new request can be sent whatever the
  // outcome.
  c.bekleyen.clear();
  log_->Bilgi("karar geldi", {Alan("oturum", m.OturumID), Alan("onay", m.Onay), Alan("neden", m.Neden)});
  olay("karar", b.kod, m.OturumID, "", &m);
  const std::string sahip = oturumSahibi(m.OturumID);
  denetle({sahip, b.kaynak, "karar", m.OturumID, b.kod, {{"onay", m.Onay ? "evet" : "hayir"}, {"neden", m.Neden}}});
  // The history gets the decision and, for a refusal, the session's end with the reason
  // "reddedildi", written in that order.
  gecmiseYaz(m.OturumID, [m = m, zaman = saat_->DuvarSimdi()](OturumGecmisi& g) -> Hata {
    if (Hata h = g.KararYaz(m.OturumID, m.Onay, m.Neden, zaman)) return h;
    return m.Onay ? Hata() : g.BitisYaz(m.OturumID, "reddedildi", zaman);
  });
  // A refusal removes the session directly rather than through oturumBitir, so the device's active
  // session is left untouched and no "oturum_bitti" event is emitted.
  if (!m.Onay) {
    denetle({sahip, b.kaynak, "oturum-bitti", m.OturumID, b.kod, {{"neden", "reddedildi"}}});
    oturumlar_.erase(m.OturumID);
    return;
  }
  // Accepting a new request replaces the active session on the agent as well.
  if (!c.aktif.empty()) oturumBitir(c, c.aktif, "yeni_oturum", b.kaynak);
  // From here the session accepts commands: KomutGonder checks this flag.
  oturumlar_[m.OturumID].aktif = true;
  c.aktif = m.OturumID;
}

void Relay::sonucGeldi(Baglanti& b, const protokol::Sonuc& m, std::size_t boyut) {
  const Cihaz& c = cihazlar_[b.kod];
  // Results are taken only for the device's active session. A result for a pending, ended or
  // unknown session changes no counter.
  if (c.aktif.empty() || c.aktif != m.OturumID) {
    log_->Uyari("aktif olmayan oturumun sonucu yok sayıldı", {Alan("oturum", m.OturumID)});
    return;
  }
  ++(m.Ok ? olcum_.sonucTamam : olcum_.sonucHata);
  log_->Bilgi("sonuç geldi", {Alan("oturum", m.OturumID), Alan("komut_id", m.KomutID), Alan("ok", m.Ok)});
  olay("sonuc", b.kod, m.OturumID, "", &m);
  std::map<std::string, std::string> ayrinti{{"komut_id", m.KomutID}, {"durum", m.Ok ? "ok" : "hata"},
                                             {"boyut", std::to_string(boyut)}};
  // The error code goes into the audit details only for a failed result.
  if (!m.Ok) ayrinti["hata_kodu"] = m.Hata;
  denetle({oturumSahibi(m.OturumID), b.kaynak, "sonuc", m.OturumID, b.kod, std::move(ayrinti)});
  // The copy is made only when there is a history store. `m` is only a reference, so the callback
  // gets its own shared copy.
  if (gecmis_) {
    auto kopya = std::make_shared<protokol::Sonuc>(m);
    gecmiseYaz(m.OturumID, [kopya, zaman = saat_->DuvarSimdi()](OturumGecmisi& g) { return g.SonucYaz(*kopya, zaman); });
  }
}

void Relay::kapatGeldi(Baglanti& b, const protokol::Kapat& m) {
  Cihaz& c = cihazlar_[b.kod];
  // An agent may close only its active session; a close that names the pending request is ignored.
  if (c.aktif.empty() || c.aktif != m.OturumID) {
    log_->Uyari("aktif olmayan oturum için kapat yok sayıldı", {Alan("oturum", m.OturumID)});
    return;
  }
  // The "kapat" event comes before the "oturum_bitti" event that oturumBitir emits, so readers see
  // both, in that order.
  olay("kapat", b.kod, m.OturumID, m.Neden, &m);
  oturumBitir(c, c.aktif, m.Neden, b.kaynak);
}

RelayOlcumleri Relay::Olcumler() const {
  std::lock_guard<std::mutex> k(kilit_);
  // A copy taken under the lock. The device count is read from the map at call time rather than
  // kept as a running counter.
  RelayOlcumleri o = olcum_;
  o.bagliCihaz = cihazlar_.size();
  return o;
}

std::vector<CihazBilgisi> Relay::Cihazlar() const {
  std::lock_guard<std::mutex> k(kilit_);
  std::vector<CihazBilgisi> liste;
  for (const auto& [kod, c] : cihazlar_) {
    auto b = baglantilar_.find(c.baglanti);
    // Devices whose connection is no longer in the table are left out of the list.
    if (b == baglantilar_.end()) continue;
    const protokol::Kayit& kayit = b->second.kayit;
    CihazBilgisi bilgi;
    bilgi.kod = kod;
    // The alias comes from the saved state, keyed by the device's public key; it stays empty for a
    // key the state does not hold.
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
  // The checks run in this order, and the first one that fails is returned; nothing is sent or
  // recorded until all of them pass and the frame is built.
  if (talep.kim.ad.empty()) return Hata::Yeni("relay: isteği gönderen operatör belli değil");
  std::lock_guard<std::mutex> k(kilit_);
  Cihaz* c = cihazBul(talep.hedef);
  if (c == nullptr) return ErrCihazYok();
  // A device holds only one pending request, so a second one is refused until a decision, a close
  // or an end clears the slot.
  if (!c->bekleyen.empty()) return ErrIstekBekliyor();
  Baglanti& b = baglantilar_.at(c->baglanti);
  // Commands are checked against the device's capabilities only when it declared some; a device
  // that declared none is sent any command list.
  if (b.kayit.Yetenekler) {
    const auto& yetenekler = *b.kayit.Yetenekler;
    for (const std::string& ad : talep.komutlar) {
      if (std::find(yetenekler.begin(), yetenekler.end(), ad) == yetenekler.end()) {
        // The command name in the error is shortened to 32 characters.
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
  // The operator's own text is checked first, so that a text that fits only without the name is
  // told apart from one that is wrong in itself.
  if (Hata h = istek.Dogrula()) return Hata::Sar("relay: istek geçersiz: ", h);
  // The agent receives the text prefixed with the operator's name, while the audit record and
  // history keep the operator's own text.
  istek.Metin = IstekMetni(talep.kim, talep.metin);
  auto cerceve = protokol::Paketle(&istek);
  // Framing can fail on size alone: the name prefix can push a text that passed validation over
  // the limit.
  if (!cerceve) {
    return Hata::Sar("relay: metin, başına eklenen operatör adıyla birlikte sınırı aşıyor (kısaltın): ",
                     cerceve.hata());
  }
  b.ucu->Gonder(std::move(*cerceve));
  Oturum& o = oturumlar_[*id];
  o.kod = b.kod;
  o.operatorAdi = talep.kim.ad;
  o.komutlar.insert(talep.komutlar.begin(), talep.komutlar.end());
  // The deadline adds the decision margin to the user's timeout. For example, with 60 s and a 5 s
  // margin, a request sent at 12:00:00 has until 12:01:05.
  o.sonTarih = saat_->DuvarSimdi() + std::chrono::seconds(talep.sureSn) + ayarlar_.kararPayi;
  // The pending request is set only after the frame has gone out.
  c->bekleyen = *id;
  ++olcum_.istek;
  log_->Bilgi("istek gönderildi", {Alan("oturum", *id), Alan("kod", protokol::KodMaskele(b.kod)),
                                  Alan("operator", talep.kim.ad), Alan("komutlar", talep.komutlar)});
  olay("istek", b.kod, *id, "", &istek);
  denetle({talep.kim.ad, talep.kim.adres, "istek-gonderildi", *id, b.kod,
           {{"metin", talep.metin}, {"komutlar", virgullu(talep.komutlar)}, {"sure", std::to_string(talep.sureSn)}}});
  gecmiseYaz(*id, [kayit = GecmisIstek{*id, b.kod, b.kayit.Pubkey, talep.kim.ad, talep.metin, talep.komutlar,
                                       talep.sureSn, saat_->DuvarSimdi()}](OturumGecmisi& g) { return g.IstekYaz(kayit); });
  return *id;
}

// The session, when `kim` may act on it.
Beklenen<std::map<std::string, Relay::Oturum>::iterator> Relay::oturumSec(const Cagiran& kim, std::string_view oturum) {
  auto o = oturumlar_.find(std::string(oturum));
  if (o == oturumlar_.end()) return ErrOturumYok();
  // A caller with `herOturum` may act on any session; any other caller may act only on sessions it
  // opened under the same name.
  if (!kim.herOturum && o->second.operatorAdi != kim.ad) return ErrOturumBaskasinin();
  return o;
}

Beklenen<std::string> Relay::KomutGonder(const Cagiran& kim, std::string_view oturum, std::string_view ad,
                                         protokol::Harita parametreler) {
  std::lock_guard<std::mutex> k(kilit_);
  auto o = oturumSec(kim, oturum);
  if (!o) return o.hata();
  // Commands need a session the user has accepted, and only commands named in the original request
  // are allowed.
  if (!(*o)->second.aktif) return ErrOturumKabulsuz();
  if ((*o)->second.komutlar.count(std::string(ad)) == 0) return ErrKomutListedeYok();
  protokol::Komut komut;
  komut.OturumID = std::string(oturum);
  // Command ids come from one relay-wide counter, "k1", "k2" and so on, so no two commands in this
  // process share an id.
  komut.KomutID = "k" + std::to_string(++komutSayaci_);
  komut.Komut = std::string(ad);
  komut.Parametreler = std::move(parametreler);
  auto cerceve = protokol::Paketle(&komut);
  if (!cerceve) return Hata::Sar("relay: komut geçersiz: ", cerceve.hata());
  Baglanti& b = baglantilar_.at(cihazlar_.at((*o)->second.kod).baglanti);
  b.ucu->Gonder(std::move(*cerceve));
  ++olcum_.komut;
  log_->Bilgi("komut gönderildi", {Alan("oturum", komut.OturumID), Alan("komut", komut.Komut),
                                  Alan("komut_id", komut.KomutID)});
  olay("komut", b.kod, komut.OturumID, "", &komut);
  std::string parametreMetni;
  (void)protokol::json::HaritaYaz(parametreMetni, komut.Parametreler);  // it was just encoded in the frame
  // The audit record holds the parameters as JSON text, re-encoded from the command just sent.
  denetle({kim.ad, kim.adres, "komut-gonderildi", komut.OturumID, b.kod,
           {{"komut_id", komut.KomutID}, {"komut", komut.Komut}, {"parametreler", parametreMetni}}});
  gecmiseYaz(komut.OturumID, [komut, zaman = saat_->DuvarSimdi()](OturumGecmisi& g) { return g.KomutYaz(komut, zaman); });
  return komut.KomutID;
}

Hata Relay::OturumKapat(const Cagiran& kim, std::string_view oturum) {
  std::lock_guard<std::mutex> k(kilit_);
  auto o = oturumSec(kim, oturum);
  if (!o) return o.hata();
  Cihaz& c = cihazlar_.at((*o)->second.kod);
  // Also for a request that still waits for the user's answer: the agent takes its question off
  // the screen and owes no decision.
  protokol::Kapat kapatMesaji;
  kapatMesaji.OturumID = std::string(oturum);
  kapatMesaji.Neden = "tamam";
  // The close message goes out only while the device is still connected, but the session ends
  // either way, with the reason "operator".
  if (auto b = baglantilar_.find(c.baglanti); b != baglantilar_.end()) gonder(b->second, kapatMesaji);
  oturumBitir(c, std::string(oturum), "operator", kim.adres);
  return {};
}

}  // namespace yorvel::relay
