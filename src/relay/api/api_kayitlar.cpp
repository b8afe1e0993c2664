// The API's routes of session history, screenshots, the audit log and operators.
#include <rapidjson/document.h>

#include <charconv>
#include <vector>

#include "relay/api/api_isleyici.h"
#include "relay/api/istek_cevap.h"
#include "relay/cekirdek/json.h"
#include "relay/cekirdek/olay.h"
#include "relay/denetim/disa_aktar.h"
#include "relay/hesap/operator_yonetimi.h"

namespace yorvel::relay {
namespace {

using hesap::Eylem;
using hesap::Sahiplik;

// Session listings default to 20 per page. sayfaBoyu rejects a "sinir" outside 1..100 with a 400
// rather than clamping it.
constexpr std::size_t kOturumSayfasi = 20;
constexpr std::size_t kEnCokOturum = 100;
// Audit pages default to 100 records and allow at most 1000, with the same rejection rule as the
// session pages.
constexpr std::size_t kDenetimSayfasi = 100;
constexpr std::size_t kEnCokDenetim = 1000;

// This 403 names the caller's role and is used when the role may not take the action at all,
// whoever owns the item.
ApiCevap rolYetmez(const ApiKimlik& kim) {
  return hata(403, std::string("relay: rol ") + hesap::RolAdi(kim.rol) + " bunu yapamaz");
}

// This 403 is for a role that may read its own results when the requested item belongs to another
// operator.
ApiCevap baskasininOturumu() { return hata(403, "relay: bu oturum başka bir operatörün"); }

// Returns true only for a non-empty string whose every character passes uygun, so an empty path
// part or query value never validates.
bool hepsi(std::string_view m, bool (*uygun)(char)) {
  if (m.empty()) return false;
  for (char c : m) {
    if (!uygun(c)) return false;
  }
  return true;
}
bool rakam(char c) { return c >= '0' && c <= '9'; }
bool kucukOnaltilik(char c) { return rakam(c) || (c >= 'a' && c <= 'f'); }
bool kimlikKarakteri(char c) { return rakam(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A device code is exactly six ASCII digits: "004213" passes, while "4213" and "00421a" fail.
bool kodGecerli(std::string_view kod) { return kod.size() == 6 && hepsi(kod, rakam); }
// A session id is 1 to 64 ASCII letters or digits. The lower bound comes from hepsi rejecting the
// empty string.
bool oturumGecerli(std::string_view o) { return o.size() <= 64 && hepsi(o, kimlikKarakteri); }
// A screenshot digest is exactly 64 lowercase hex characters, so the same digest in uppercase is
// refused.
bool ozetGecerli(std::string_view o) { return o.size() == 64 && hepsi(o, kucukOnaltilik); }

// A path's parts after "/v1/".
std::vector<std::string_view> parcalar(std::string_view yol) {
  std::vector<std::string_view> p;
  // kayitRotasi has already checked the "/v1/" prefix, so dropping four characters leaves, for
  // example, "cihazlar/123456/oturumlar".
  yol.remove_prefix(4);
  while (true) {
    // Splitting keeps empty parts: "oturumlar/" yields ["oturumlar", ""], which then fails the id
    // check. The result always has at least one element, so callers read p[0] without a size
    // check.
    const auto bolu = yol.find('/');
    p.push_back(yol.substr(0, bolu));
    if (bolu == std::string_view::npos) break;
    yol.remove_prefix(bolu + 1);
  }
  return p;
}

// `ad` in the query as a number between 1 and `enCok`, `varsayilan` when absent.
Beklenen<std::size_t> sayfaBoyu(const std::string& sorgu, const char* ad, std::size_t varsayilan, std::size_t enCok) {
  // A malformed query is passed on as an error. An absent key (an empty optional) selects the
  // default.
  auto d = sorguDegeri(sorgu, ad);
  if (!d) return d.hata();
  if (!*d) return varsayilan;
  std::size_t n = 0;
  const std::string& m = **d;
  // from_chars must consume the whole value, so "20x", "-1", "" and an out-of-range number all
  // fail. With enCok 100, "150" and "0" are refused and "35" gives 35.
  auto [p, ec] = std::from_chars(m.data(), m.data() + m.size(), n);
  if (ec != std::errc() || p != m.data() + m.size() || n < 1 || n > enCok) {
    return Hata::Yeni(std::string("relay: ") + ad + " 1 ile " + std::to_string(enCok) + " arası olmalı");
  }
  return n;
}

void zamanAlani(Yazici& w, const char* anahtar, std::chrono::system_clock::time_point t) {
  metin(w, anahtar, ZamanMetni(t));
}

// Writes the fields shared by a listing entry and a single-session reply, so both shapes stay
// identical.
void oturumAlanlari(Yazici& w, const GecmisOturum& o) {
  metin(w, "oturum", o.oturum);
  metin(w, "kod", o.kod);
  metin(w, "operator", o.operatorAdi);
  metin(w, "metin", o.metin);
  metinDizisi(w, "komutlar", o.komutlar);
  w.Key("sure");
  w.Int64(o.sureSn);
  zamanAlani(w, "istek_zamani", o.istekZamani);
  w.Key("karar");
  // onay is an optional bool: unset writes null, true writes "onay" and false writes "ret".
  if (o.onay) {
    w.String(*o.onay ? "onay" : "ret");
  } else {
    w.Null();
  }
  metin(w, "neden", o.neden);
  w.Key("bitis");
  if (o.bitis) {
    w.String(ZamanMetni(*o.bitis).c_str());
  } else {
    w.Null();
  }
  metin(w, "bitis_nedeni", o.bitisNedeni);
}

// A stored JSON text as it is; a text that is not JSON (which the relay never writes) as an empty object.
void hamJson(Yazici& w, const std::string& json, const std::string& ekran = {}) {
  rapidjson::Document d;
  // A parse failure (a truthy Hata) and a non-object value both become {}, so the surrounding
  // reply always stays valid JSON.
  if (JsonOku(json, d) || !d.IsObject()) d.SetObject();
  // A given screenshot digest replaces any "ekran" member already stored, so the reply carries
  // exactly one such member. The document is then written as a nested value of the enclosing
  // writer.
  if (!ekran.empty()) {
    d.RemoveMember("ekran");
    d.AddMember("ekran", rapidjson::Value(ekran.c_str(), d.GetAllocator()), d.GetAllocator());
  }
  d.Accept(w);
}

// "sonraki" is the cursor the client sends back as "imlec" for the next page. It is null when
// there is no next page.
void sonrakiAlani(Yazici& w, const std::optional<std::string>& sonraki) {
  w.Key("sonraki");
  if (sonraki) {
    w.String(sonraki->c_str());
  } else {
    w.Null();
  }
}

// Store errors of operator changes as statuses.
ApiCevap operatorHatasi(const Hata& h) {
  // A missing operator maps to 404. An existing operator, the last-admin case or an admin without
  // TOTP maps to 409. Any other store error maps to 500.
  if (h.Iceriyor(hesap::ErrOperatorYok())) return hata(404, h.Metin());
  if (h.Iceriyor(hesap::ErrOperatorVar()) || h.Iceriyor(hesap::ErrSonYonetici()) ||
      h.Iceriyor(hesap::ErrYoneticiTotpsuz())) {
    return hata(409, h.Metin());
  }
  return hata(500, h.Metin());
}

// A single static error lets the audit scan callback stop early, and lets the caller tell that
// stop apart from a real store error through Iceriyor.
const Hata& sayfaDoldu() {
  static const Hata h = Hata::Yeni("sayfa doldu");
  return h;
}

}  // namespace

// Returns nullopt for every path or method this function does not own, so the caller can try other
// routes. Each route checks the role before validating the path part, so a role lacking the action
// gets 403 even for a malformed id.
std::optional<ApiCevap> ApiIsleyici::kayitRotasi(const ApiIstek& istek, const ApiKimlik& kim, const std::string& yol,
                                                 const std::string& sorgu) {
  // rfind with position 0 acts as a prefix test.
  if (yol.rfind("/v1/", 0) != 0) return std::nullopt;
  const std::vector<std::string_view> p = parcalar(yol);
  const bool get = istek.yontem == "GET", post = istek.yontem == "POST";
  auto izin = [&](Eylem e, Sahiplik s) { return hesap::Izinli(kim.rol, e, s); };
  // Route GET /v1/cihazlar/{kod}/oturumlar. The role needs only the own-history permission here;
  // oturumlar decides whether other operators' sessions are included.
  if (get && p.size() == 3 && p[0] == "cihazlar" && p[2] == "oturumlar") {
    if (!izin(Eylem::oturumGecmisiOku, Sahiplik::kendisinin)) return rolYetmez(kim);
    if (!kodGecerli(p[1])) return hata(400, "relay: cihaz kodu altı rakam olmalı");
    return oturumlar(kim, std::string(p[1]), sorgu);
  }
  // Route GET /v1/oturumlar/{id}. The owner is known only after the stored record is loaded, so
  // the ownership check happens inside oturum.
  if (get && p.size() == 2 && p[0] == "oturumlar") {
    if (!izin(Eylem::sonucOku, Sahiplik::kendisinin)) return rolYetmez(kim);
    if (!oturumGecerli(p[1])) return hata(400, "relay: geçersiz oturum kimliği");
    return oturum(kim, std::string(p[1]));
  }
  if (get && p.size() == 2 && p[0] == "ekranlar") {
    if (!izin(Eylem::sonucOku, Sahiplik::kendisinin)) return rolYetmez(kim);
    if (!ozetGecerli(p[1])) return hata(400, "relay: ekran özeti küçük harfli 64 onaltılık rakam olmalı");
    return ekran(kim, std::string(p[1]));
  }
  // "denetim" returns paged JSON and "denetim.csv" returns the whole filtered export. Both need
  // the right to read other operators' actions.
  if (get && p.size() == 1 && (p[0] == "denetim" || p[0] == "denetim.csv")) {
    if (!izin(Eylem::denetimOku, Sahiplik::baskasinin)) return rolYetmez(kim);
    return denetimKayitlari(sorgu, p[0] == "denetim.csv");
  }
  // Matches GET or POST /v1/operatorler and POST /v1/operatorler/{ad}/{ne}. An unknown ne is
  // answered with 404 by operatorDegistir.
  if (p[0] == "operatorler" && ((p.size() == 1 && (get || post)) || (p.size() == 3 && post))) {
    if (!izin(Eylem::operatorYonet, Sahiplik::baskasinin)) return rolYetmez(kim);
    // Without an operator store the route answers 404, but only after the role check has passed.
    if (!yetki_.operatorler) return hata(404, "relay: bu API'de operatör yok");
    if (p.size() == 1) return get ? operatorler() : operatorEkle(istek, kim);
    if (Hata h = hesap::OperatorAdiGecerli(p[1])) return hata(400, h.Metin());
    return operatorDegistir(istek, kim, std::string(p[1]), std::string(p[2]));
  }
  return std::nullopt;
}

ApiCevap ApiIsleyici::oturumlar(const ApiKimlik& kim, const std::string& kod, const std::string& sorgu) {
  if (!kayitlar_.gecmis) return hata(404, "relay: bu API'de oturum geçmişi yok");
  auto sinir = sayfaBoyu(sorgu, "sinir", kOturumSayfasi, kEnCokOturum);
  if (!sinir) return hata(400, sinir.hata().Metin());
  auto imlec = sorguDegeri(sorgu, "imlec");
  if (!imlec) return hata(400, imlec.hata().Metin());
  // A role allowed to read others' history passes an empty operator name. Any other role passes
  // its own name.
  const bool hepsini = hesap::Izinli(kim.rol, Eylem::oturumGecmisiOku, Sahiplik::baskasinin);
  auto sayfa = kayitlar_.gecmis->Oturumlar(kod, hepsini ? std::string() : kim.operatorAdi, *sinir,
                                           imlec->value_or(""));
  // The store refuses only a cursor it did not make, or fails to read.
  if (!sayfa) return hata(imlec->has_value() ? 400 : 500, sayfa.hata().Metin());
  // The body has the shape {"oturumlar":[...],"sonraki":cursor-or-null}.
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("oturumlar");
  w.StartArray();
  for (const GecmisOturum& o : sayfa->oturumlar) {
    w.StartObject();
    oturumAlanlari(w, o);
    w.EndObject();
  }
  w.EndArray();
  sonrakiAlani(w, sayfa->sonraki);
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::oturum(const ApiKimlik& kim, const std::string& oturum) {
  if (!kayitlar_.gecmis) return hata(404, "relay: bu API'de oturum geçmişi yok");
  auto a = kayitlar_.gecmis->Oturum(oturum);
  if (!a) return hata(500, a.hata().Metin());
  if (!*a) return hata(404, "relay: oturum yok: " + oturum);
  const OturumAyrintisi& o = **a;
  // A session counts as the caller's own only when its stored operator name matches the caller's
  // name exactly.
  const Sahiplik s = o.oturum.operatorAdi == kim.operatorAdi ? Sahiplik::kendisinin : Sahiplik::baskasinin;
  if (!hesap::Izinli(kim.rol, Eylem::sonucOku, s)) return baskasininOturumu();
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  oturumAlanlari(w, o.oturum);
  w.Key("komut_listesi");
  w.StartArray();
  for (const GecmisKomut& k : o.komutlar) {
    w.StartObject();
    metin(w, "komut_id", k.komutId);
    metin(w, "komut", k.komut);
    w.Key("parametreler");
    // Stored parameter text is embedded as a nested object, not as a quoted string.
    hamJson(w, k.parametreler);
    zamanAlani(w, "zaman", k.zaman);
    w.EndObject();
  }
  w.EndArray();
  w.Key("sonuclar");
  w.StartArray();
  for (const GecmisSonuc& r : o.sonuclar) {
    w.StartObject();
    metin(w, "komut_id", r.komutId);
    metin(w, "komut", r.komut);
    metin(w, "durum", r.ok ? "tamam" : "hata");
    metin(w, "hata_kodu", r.hataKodu);
    zamanAlani(w, "zaman", r.zaman);
    w.Key("boyut");
    w.Int64(r.boyut);
    w.Key("kayit");
    // The stored result record is embedded, with the screenshot digest added as its "ekran" member
    // when one exists.
    hamJson(w, r.kayit, r.ekran);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::ekran(const ApiKimlik& kim, const std::string& ozet) {
  if (!kayitlar_.gecmis) return hata(404, "relay: bu API'de oturum geçmişi yok");
  auto e = kayitlar_.gecmis->Ekran(ozet);
  if (!e) return hata(500, e.hata().Metin());
  if (!*e) return hata(404, "relay: ekran görüntüsü yok: " + ozet);
  bool kendisinin = false;
  // One screenshot can list several operators. It counts as the caller's own if any listed name
  // matches.
  for (const std::string& op : (*e)->operatorler) kendisinin = kendisinin || op == kim.operatorAdi;
  if (!hesap::Izinli(kim.rol, Eylem::sonucOku, kendisinin ? Sahiplik::kendisinin : Sahiplik::baskasinin)) {
    return baskasininOturumu();
  }
  // The PNG bytes are moved into the body and sent raw, not wrapped in JSON.
  ApiCevap c(200, std::move((*e)->png));
  c.tur = "image/png";
  return c;
}

ApiCevap ApiIsleyici::denetimKayitlari(const std::string& sorgu, bool csv) {
  if (!kayitlar_.denetim) return hata(404, "relay: bu API'de denetim kaydı yok");
  denetim::DenetimSuzgeci suzgec;
  // Each known key is read in turn. The first malformed value ends the request with 400, and an
  // absent key leaves its filter field unset.
  for (const char* ad : {"cihaz", "operator", "sonra", "once", "imlec"}) {
    auto d = sorguDegeri(sorgu, ad);
    if (!d) return hata(400, d.hata().Metin());
    if (!*d) continue;
    const std::string& m = **d;
    const std::string a = ad;
    if (a == "cihaz") {
      if (!kodGecerli(m)) return hata(400, "relay: cihaz kodu altı rakam olmalı");
      suzgec.cihaz = m;
    } else if (a == "operator") {
      if (Hata h = hesap::OperatorAdiGecerli(m)) return hata(400, h.Metin());
      suzgec.operatorAdi = m;
    } else if (a == "imlec") {
      // The cursor is the sequence number to start from, the value a previous page returned in
      // "sonraki". Zero and trailing characters are rejected.
      auto [p, ec] = std::from_chars(m.data(), m.data() + m.size(), suzgec.ilkSira);
      if (ec != std::errc() || p != m.data() + m.size() || suzgec.ilkSira == 0) {
        return hata(400, "relay: geçersiz imleç: " + m);
      }
    } else {
      auto t = denetim::ZamanCoz(m);
      if (!t) return hata(400, "relay: " + a + ": " + t.hata().Metin());
      (a == "sonra" ? suzgec.sonra : suzgec.once) = *t;
    }
  }
  // Calling kayitlar_.denetim yields the store. A failure to get it becomes a 500.
  auto depo = kayitlar_.denetim();
  if (!depo) return hata(500, depo.hata().Metin());
  // The CSV export is collected whole in memory without paging, and any "sinir" value is ignored.
  if (csv) {
    std::string govde;
    Hata h = denetim::DisaAktar(**depo, suzgec, denetim::Bicim::csv, [&](std::string_view parca) {
      govde += parca;
      return Hata();
    });
    if (h) return hata(500, h.Metin());
    ApiCevap c(200, std::move(govde));
    c.tur = "text/csv; charset=utf-8";
    c.basliklar.emplace_back("Content-Disposition", "attachment; filename=\"denetim.csv\"");
    return c;
  }
  // "sinir" is read only after the CSV branch, so it is validated for JSON pages alone.
  auto sinir = sayfaBoyu(sorgu, "sinir", kDenetimSayfasi, kEnCokDenetim);
  if (!sinir) return hata(400, sinir.hata().Metin());
  std::string kayitlar;
  std::size_t sayi = 0;
  std::optional<std::string> sonraki;
  Hata h = (*depo)->Suz(suzgec, [&](const denetim::DenetimKaydi& k) -> Hata {
    // The scan reads one record past the page. With sinir 2, records 5 and 6 are written, record 7
    // sets sonraki to "7" and the scan stops. When the scan ends with no record beyond the page,
    // sonraki stays null.
    if (sayi == *sinir) {
      sonraki = std::to_string(k.sira);
      return sayfaDoldu();
    }
    // A single record failing KayitGecerli turns the whole request into a 500.
    if (Hata g = denetim::KayitGecerli(k)) return g;
    std::string satir = denetim::JsonSatiri(k);
    satir.pop_back();  // its line end
    // Each record is already JSON text, so records are joined with commas into an array literal.
    kayitlar += (sayi++ == 0 ? "" : ",") + satir;
    return {};
  });
  // sayfaDoldu is the normal early stop. Only other errors become 500.
  if (h && !h.Iceriyor(sayfaDoldu())) return hata(500, h.Metin());
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("kayitlar");
  const std::string dizi = "[" + kayitlar + "]";
  // RawValue inserts the prebuilt array text without reparsing it.
  w.RawValue(dizi.c_str(), dizi.size(), rapidjson::kArrayType);
  sonrakiAlani(w, sonraki);
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::operatorler() {
  auto liste = yetki_.operatorler->Listele();
  if (!liste) return hata(500, liste.hata().Metin());
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  w.Key("operatorler");
  w.StartArray();
  for (const hesap::OperatorOzeti& o : *liste) {
    w.StartObject();
    metin(w, "ad", o.ad);
    metin(w, "gorunen_ad", o.gorunenAd);
    metin(w, "rol", hesap::RolAdi(o.rol));
    w.Key("totp");
    w.Bool(o.totp);
    w.Key("jetonlar");
    // "jetonlar" is a count of tokens, not the tokens themselves.
    w.Int(o.jetonSayisi);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::operatorEkle(const ApiIstek& istek, const ApiKimlik& kim) {
  auto d = nesneOku(istek.govde);
  if (!d) return hata(400, d.hata().Metin());
  hesap::YeniOperatorTalebi talep;
  talep.ad = metinAlani(*d, "ad");
  talep.gorunenAd = metinAlani(*d, "gorunen_ad");
  // The name and display name are validated before the role is parsed. "totp" may be absent, but
  // when present it must be a boolean.
  if (Hata h = hesap::OperatorAdiGecerli(talep.ad)) return hata(400, h.Metin());
  if (Hata h = hesap::GorunenAdGecerli(talep.gorunenAd)) return hata(400, h.Metin());
  auto rol = hesap::RolCoz(metinAlani(*d, "rol"));
  if (!rol) return hata(400, rol.hata().Metin());
  talep.rol = *rol;
  if (const rapidjson::Value* t = Uye(*d, "totp"); t != nullptr) {
    if (!t->IsBool()) return hata(400, "relay: totp true ya da false olmalı");
    talep.totp = t->GetBool();
  }
  // Yapan carries the caller's name and address to the operator store.
  auto yeni = hesap::OperatorOlustur(*yetki_.operatorler, talep, hesap::Yapan(kim.operatorAdi, istek.adres));
  if (!yeni) return operatorHatasi(yeni.hata());
  rapidjson::StringBuffer b;
  Yazici w(b);
  w.StartObject();
  metin(w, "ad", talep.ad);
  metin(w, "parola", yeni->parola);
  // The reply carries the generated password and, when OperatorOlustur returns one, the otpauth
  // URI.
  if (yeni->otpauth) metin(w, "otpauth", *yeni->otpauth);
  w.EndObject();
  return {200, b.GetString()};
}

ApiCevap ApiIsleyici::operatorDegistir(const ApiIstek& istek, const ApiKimlik& kim, const std::string& ad,
                                       const std::string& ne) {
  const hesap::Yapan yapan(kim.operatorAdi, istek.adres);
  hesap::OperatorDeposu& ops = *yetki_.operatorler;
  rapidjson::StringBuffer b;
  Yazici w(b);
  // The reply object is opened before dispatch. An early error return discards this buffer and
  // answers from hata instead.
  w.StartObject();
  // Only "rol" and "totp" read a JSON body. The "parola", "jetonlar-sil" and "sil" actions ignore
  // the body.
  if (ne == "rol" || ne == "totp") {
    auto d = nesneOku(istek.govde);
    if (!d) return hata(400, d.hata().Metin());
    if (ne == "rol") {
      auto rol = hesap::RolCoz(metinAlani(*d, "rol"));
      if (!rol) return hata(400, rol.hata().Metin());
      if (Hata h = hesap::RolAta(ops, ad, *rol, yapan)) return operatorHatasi(h);
      metin(w, "ad", ad);
      metin(w, "rol", hesap::RolAdi(*rol));
    } else {
      const rapidjson::Value* acik = Uye(*d, "acik");
      if (acik == nullptr || !acik->IsBool()) return hata(400, "relay: acik true ya da false olmalı");
      auto uri = hesap::TotpDegistir(ops, ad, acik->GetBool(), yapan);
      if (!uri) return operatorHatasi(uri.hata());
      w.Key("otpauth");
      // "otpauth" is null whenever TotpDegistir returns an empty optional.
      if (*uri) {
        w.String(uri->value().c_str());
      } else {
        w.Null();
      }
    }
  } else if (ne == "parola") {
    auto parola = hesap::ParolaYenile(ops, ad, yapan);
    if (!parola) return operatorHatasi(parola.hata());
    metin(w, "parola", *parola);
  } else if (ne == "jetonlar-sil") {
    auto n = ops.JetonlariSil(ad, yapan);
    if (!n) return operatorHatasi(n.hata());
    w.Key("sayi");
    // "sayi" is the count that JetonlariSil reports.
    w.Int(*n);
  } else if (ne == "sil") {
    if (Hata h = ops.Sil(ad, yapan)) return operatorHatasi(h);
    metin(w, "ad", ad);
  } else {
    // An unknown action answers 404 and echoes the full path.
    return hata(404, "relay: bilinmeyen adres POST /v1/operatorler/" + ad + "/" + ne);
  }
  w.EndObject();
  return {200, b.GetString()};
}

}  // namespace yorvel::relay
