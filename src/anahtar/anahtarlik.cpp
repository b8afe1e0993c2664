// The key ring and the store's shared logic: load, renew, the setup key, and the protected
// replace-by-rename write of one file.
#include <algorithm>
#include <string_view>
#include <utility>

#include "anahtar/anahtar.h"
#include "anahtar/depo.h"
#include "anahtar/gizli.h"
#include "protokol/base64.h"
#include "protokol/imza.h"
#include "temel/metin.h"

namespace yorvel::anahtar {

namespace {

// Each name is joined to the directory for the path and also passed as the role to the protector,
// so renaming one both moves the file and changes the role; files written under the old name would
// then no longer be found.
constexpr std::string_view kAnahtarDosyasi = "anahtar";
constexpr std::string_view kKurulumDosyasi = "kurulum";

// One static instance, handed out by reference, so every caller gets the same object;
// errBicimBozuk below is the one AcilamazAnahtar tests for with Iceriyor.
const Hata& errDizinBos() {
  static const Hata h = Hata::Yeni("anahtar: dizin boş");
  return h;
}

const Hata& errBicimBozuk() {
  static const Hata h = Hata::Yeni("anahtar: özel anahtar biçimi bozuk");
  return h;
}

// Both helpers only reinterpret the bytes in place; the view is valid only while the source lives.
BaytGorunum baytlari(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string_view metni(BaytGorunum b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Protection with the empty input answered here, without the system.
// The file's name is its role in the protection.
Beklenen<Baytlar> sifrele(ic::Koruyucu& k, BaytGorunum duz, std::string_view rol) {
  if (duz.empty()) return Baytlar{};
  return k.Koru(duz, rol);
}

// An empty blob decrypts to empty without the protector, matching sifrele, so an empty plaintext
// round-trips.
Beklenen<Baytlar> sifreCoz(ic::Koruyucu& k, BaytGorunum blob, std::string_view rol) {
  if (blob.empty()) return Baytlar{};
  return k.Coz(blob, rol);
}

// Protects `duz` for the file `ad` of `dizin` and replaces the file with it through "<ad>.tmp".
Hata yaz(const ic::Hizmetler& h, const std::string& dizin, std::string_view ad, BaytGorunum duz) {
  const std::string yol = ic::YolBirlestir(dizin, ad);
  auto blob = sifrele(*h.koruyucu, duz, ad);
  if (!blob) return Hata::Sar("anahtar: şifrelenemedi: ", blob.hata());
  // Degistir sets this to the step it failed at; only the taşıma step picks the "taşınamadı"
  // prefix, and any other step reports "yazılamadı".
  platform::DegistirmeAdimi adim{};
  if (Hata e = h.dosyalar->Degistir(yol, *blob, adim)) {
    // The temporary is gone whatever the step.
    const bool tasima = adim == platform::DegistirmeAdimi::tasima;
    return Hata::Sar(tasima ? "anahtar: taşınamadı: " : "anahtar: yazılamadı: ", e);
  }
  return {};
}

std::string ozelKodla(const std::array<std::uint8_t, 64>& ozel) {
  return protokol::Base64Kodla(ozel);
}

// The private key from the plain content of the key file. Besides the length, the second half must
// be the public key of the seed: a damaged file must not give a ring that signs under a key the
// relay does not know.
Hata ozelCoz(BaytGorunum duz, std::array<std::uint8_t, 64>& ozel) {
  const std::string_view metin = Kirp(metni(duz));
  std::size_t uzunluk = 0;
  // The decoded length is checked before decoding, so a text that is not exactly 64 bytes of
  // base64 is refused without being decoded.
  if (!protokol::Base64Gecerli(metin, &uzunluk) || uzunluk != ozel.size()) return errBicimBozuk();
  auto cozulen = protokol::Base64Coz(metin);
  if (!cozulen || cozulen->size() != ozel.size()) return errBicimBozuk();
  std::copy(cozulen->begin(), cozulen->end(), ozel.begin());
  // The decoded copy is wiped at once; from here on `ozel` holds the only copy, and the caller's
  // Silici wipes it.
  ic::BellekSil(*cozulen);

  static constexpr std::string_view kDeneme = "anahtar: cift denetimi";
  // Signs a fixed message with the loaded key and checks it against bytes 32 to 63 as the public
  // key; if the seed and the stored public half disagree, verification fails, and `ozel` is wiped
  // before returning.
  auto imza = protokol::Imzala(ozel, baytlari(kDeneme));
  if (!imza || !protokol::ImzaDogrula(BaytGorunum(ozel).subspan(32), baytlari(kDeneme), *imza)) {
    ic::BellekSil(ozel);
    return errBicimBozuk();
  }
  return {};
}

// An empty path is refused before the file system is touched. ErrDizinGuvensiz passes through
// unwrapped, keeping its text that names the directory and the reason; every other failure gets
// the "oluşturulamadı" prefix.
Hata dizinHazirla(const ic::Hizmetler& h, const std::string& dizin) {
  if (dizin.empty()) return errDizinBos();
  if (Hata e = h.dosyalar->DizinOlustur(dizin)) {
    if (e.Iceriyor(ic::ErrDizinGuvensiz())) return e;
    return Hata::Sar("anahtar: dizin oluşturulamadı: ", e);
  }
  return {};
}

}  // namespace

// Yenile and Yukle build every ring through here, and each ring is handed out only as a shared_ptr
// to const.
struct AnahtarlikYapici {
  static std::shared_ptr<const Anahtarlik> Yap(std::string dizin,
                                               const std::array<std::uint8_t, 64>& ozel,
                                               std::shared_ptr<const ic::Hizmetler> h) {
    return std::shared_ptr<const Anahtarlik>(new Anahtarlik(std::move(dizin), ozel, std::move(h)));
  }
};

Anahtarlik::Anahtarlik(std::string dizin, const std::array<std::uint8_t, 64>& ozel,
                       std::shared_ptr<const ic::Hizmetler> hizmetler)
    : dizin_(std::move(dizin)), ozel_(ozel), hizmetler_(std::move(hizmetler)) {
  // The 64-byte key is the 32-byte seed followed by the 32-byte public key, so genel_ is its
  // second half.
  std::copy(ozel_.begin() + 32, ozel_.end(), genel_.begin());
}

// Only ozel_ is wiped; genel_ is the public half.
Anahtarlik::~Anahtarlik() { ic::BellekSil(ozel_); }

std::string Anahtarlik::Pubkey() const { return protokol::PubkeyKodla(genel_); }

Beklenen<std::string> Anahtarlik::Imzala(BaytGorunum mesaj) const {
  return protokol::Imzala(ozel_, mesaj);
}

// A key that is empty after Kirp deletes the setup file, and a file that is already missing counts
// as success. Otherwise the trimmed key is stored and only its AnahtarOzeti is returned, never the
// key itself.
Beklenen<std::string> Anahtarlik::KurulumAnahtariKaydet(std::string_view anahtar) const {
  const std::string_view kirpik = Kirp(anahtar);
  const std::string yol = ic::YolBirlestir(dizin_, kKurulumDosyasi);
  if (kirpik.empty()) {
    Hata e = hizmetler_->dosyalar->Sil(yol);
    if (e && !e.Iceriyor(ic::ErrDosyaYok())) return Hata::Sar("anahtar: kurulum silinemedi: ", e);
    return std::string();
  }
  if (Hata e = yaz(*hizmetler_, dizin_, kKurulumDosyasi, baytlari(kirpik))) return e;
  return protokol::AnahtarOzeti(kirpik);
}

Beklenen<std::string> Anahtarlik::KurulumAnahtariOzeti() const {
  auto blob = hizmetler_->dosyalar->Oku(ic::YolBirlestir(dizin_, kKurulumDosyasi));
  if (!blob) {
    // A missing file gives an empty string, the same as an empty stored key, so a caller cannot
    // tell "never set" from "cleared".
    if (blob.hata().Iceriyor(ic::ErrDosyaYok())) return std::string();
    return Hata::Sar("anahtar: kurulum okunamadı: ", blob.hata());
  }
  auto duz = sifreCoz(*hizmetler_->koruyucu, *blob, kKurulumDosyasi);
  if (!duz) return Hata::Sar("anahtar: kurulum çözülemedi: ", duz.hata());
  ic::Silici silici(*duz);
  const std::string_view kirpik = Kirp(metni(*duz));
  if (kirpik.empty()) return std::string();
  return protokol::AnahtarOzeti(kirpik);
}

namespace ic {

// The new key is written, replacing any old file, before a ring is built; if the write fails no
// ring is returned, so a ring never holds a key the disk lacks. Yap copies the key into the ring
// before both Silici objects wipe the pair and its base64 text at scope end.
Beklenen<std::shared_ptr<const Anahtarlik>> Yenile(const std::string& dizin,
                                                   std::shared_ptr<const Hizmetler> h) {
  if (Hata e = dizinHazirla(*h, dizin)) return e;
  auto cift = protokol::AnahtarCiftiUret();
  if (!cift) return cift.hata();
  Silici ozelSilici(cift->ozel);
  std::string metin = ozelKodla(cift->ozel);
  Silici metinSilici(metin);
  if (Hata e = yaz(*h, dizin, kAnahtarDosyasi, baytlari(metin))) return e;
  return AnahtarlikYapici::Yap(dizin, cift->ozel, std::move(h));
}

Beklenen<std::shared_ptr<const Anahtarlik>> Yukle(const std::string& dizin,
                                                  std::shared_ptr<const Hizmetler> h) {
  if (Hata e = dizinHazirla(*h, dizin)) return e;
  auto blob = h->dosyalar->Oku(YolBirlestir(dizin, kAnahtarDosyasi));
  if (!blob) {
    // Only a missing key file leads to a new key; any other read, decryption or format failure is
    // returned, so a damaged file is never overwritten here.
    if (blob.hata().Iceriyor(ErrDosyaYok())) return Yenile(dizin, std::move(h));
    return Hata::Sar("anahtar: okunamadı: ", blob.hata());
  }
  auto duz = sifreCoz(*h->koruyucu, *blob, kAnahtarDosyasi);
  if (!duz) return Hata::Sar("anahtar: çözülemedi: ", duz.hata());
  Silici duzSilici(*duz);
  std::array<std::uint8_t, 64> ozel{};
  Silici ozelSilici(ozel);
  if (Hata e = ozelCoz(*duz, ozel)) return e;
  return AnahtarlikYapici::Yap(dizin, ozel, std::move(h));
}

// One instance for the whole process: every Yukle and Yenile called without services shares the
// same Dosyalar and Koruyucu.
std::shared_ptr<const Hizmetler> YerelHizmetler() {
  static const std::shared_ptr<const Hizmetler> h =
      std::make_shared<const Hizmetler>(Hizmetler{YerelDosyalar(), YerelKoruyucu()});
  return h;
}

const Hata& ErrDizinGuvensiz() {
  static const Hata h = Hata::Yeni("anahtar: dizin güvenli değil");
  return h;
}

}  // namespace ic

Beklenen<std::string> VarsayilanDizin() { return ic::VarsayilanDizin(); }

// True for a key file that ozelCoz rejects and for whatever KorumaAcilamaz accepts; other errors,
// such as a failed read, give false.
bool AcilamazAnahtar(const Hata& h) { return h.Iceriyor(errBicimBozuk()) || ic::KorumaAcilamaz(h); }

Beklenen<std::shared_ptr<const Anahtarlik>> Yukle(const std::string& dizin) {
  return ic::Yukle(dizin, ic::YerelHizmetler());
}

Beklenen<std::shared_ptr<const Anahtarlik>> Yenile(const std::string& dizin) {
  return ic::Yenile(dizin, ic::YerelHizmetler());
}

}  // namespace yorvel::anahtar
