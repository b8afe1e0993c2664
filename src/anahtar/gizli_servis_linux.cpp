// The master secret in the Secret Service, through libsecret loaded with dlopen on first use. The
// secret is stored as its base64 text under the schema "tr.velnor.yorvel.AnaSir". A program that
// registered with GizliOkuyucuKopyasi reads and stores it through short-lived copies of itself,
// each answering on a pipe with one line: "1 <base64>" (found) or "0" (none stored) for a read, "1"
// for a stored secret (whose base64 line the writer took on its input), "S <text>" when there is
// no service, "H <text>" when the service failed.
#include "anahtar/gizli_servis_linux.h"

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

#include "anahtar/anahtar.h"
#include "anahtar/gizli.h"
#include "platform/dosya.h"
#include "platform/kitaplik_linux.h"
#include "platform/ortam.h"
#include "platform/surec.h"
#include "protokol/base64.h"
#include "temel/cikti.h"

namespace yorvel::anahtar::ic {

namespace {

using AraIslevi = gchar* (*)(const SecretSchema*, GCancellable*, GError**, ...);
using SaklaIslevi = gboolean (*)(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*,
                                 GError**, ...);
using SerbestIslevi = void (*)(gchar*);
using HataSerbestIslevi = void (*)(GError*);
using AlanIslevi = GQuark (*)();

constexpr const char* kTurAlani = "tur";
constexpr const char* kTurDegeri = "ana-sir";
constexpr const char* kEtiket = "Velnor uzak destek — anahtar koruması";

const SecretSchema kSema = {
    "tr.velnor.yorvel.AnaSir", SECRET_SCHEMA_NONE, {{kTurAlani, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct Kitaplik {
  AraIslevi ara = nullptr;
  SaklaIslevi sakla = nullptr;
  SerbestIslevi serbest = nullptr;
  HataSerbestIslevi hataSerbest = nullptr;
  AlanIslevi dbusHataAlani = nullptr;
  std::string yuklemeHatasi;
};

// Loaded once and kept: GLib's type system and GDBus's worker thread cannot be unloaded.
const Kitaplik& kitaplik() {
  static const Kitaplik k = [] {
    Kitaplik s;
    auto m = platform::KitaplikYukle({"libsecret-1.so.0"});
    if (!m) {
      s.yuklemeHatasi = m.hata().Metin();
      return s;
    }
    auto ara = platform::KitaplikIslevi<AraIslevi>(*m, "secret_password_lookup_nonpageable_sync");
    auto sakla = platform::KitaplikIslevi<SaklaIslevi>(*m, "secret_password_store_sync");
    auto serbest = platform::KitaplikIslevi<SerbestIslevi>(*m, "secret_password_free");
    auto hataSerbest = platform::KitaplikIslevi<HataSerbestIslevi>(*m, "g_error_free");
    auto dbusHataAlani = platform::KitaplikIslevi<AlanIslevi>(*m, "g_dbus_error_quark");
    if (!ara || !sakla || !serbest || !hataSerbest || !dbusHataAlani) {
      s.yuklemeHatasi = "libsecret işlevleri bulunamadı";
      return s;
    }
    s.ara = *ara;
    s.sakla = *sakla;
    s.serbest = *serbest;
    s.hataSerbest = *hataSerbest;
    s.dbusHataAlani = *dbusHataAlani;
    return s;
  }();
  return k;
}

// A session bus to ask: its address in the environment, or the usual socket in the runtime folder.
// Without one, GLib would try to start a bus of its own, which is not ours to do.
bool oturumVeriYoluVar() {
  const auto adres = platform::OrtamDegeri("DBUS_SESSION_BUS_ADDRESS");
  if (adres && !adres->empty()) return true;
  const auto calisma = platform::OrtamDegeri("XDG_RUNTIME_DIR");
  if (!calisma || calisma->empty() || (*calisma)[0] != '/') return false;
  struct stat st {};
  return ::stat(platform::YolBirlestir(*calisma, "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Hata servisYokHatasi(const std::string& neden) { return Hata::Sar("", ErrServisYok(), ": " + neden); }

Beklenen<const Kitaplik*> hazirla() {
  if (!oturumVeriYoluVar()) return servisYokHatasi("oturum veri yolu yok");
  const Kitaplik& k = kitaplik();
  if (k.ara == nullptr) return servisYokHatasi(k.yuklemeHatasi);
  return &k;
}

// A GError as our error: a bus without the service (or none at all) counts as no service.
Hata hataCevir(const Kitaplik& k, GError* e, const char* islem) {
  std::string metin = e->message != nullptr ? e->message : "bilinmeyen hata";
  const bool servisYok =
      e->domain == k.dbusHataAlani() &&
      (e->code == G_DBUS_ERROR_SERVICE_UNKNOWN || e->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
       e->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || e->code == G_DBUS_ERROR_NO_SERVER ||
       e->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED || e->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED);
  k.hataSerbest(e);
  if (servisYok) return servisYokHatasi(metin);
  return Hata::Yeni(std::string("anahtar: gizli servis ") + islem + ": " + metin);
}

// The base64 text of a secret, as the copy sends it and the store keeps it.
Beklenen<bool> sirCoz(std::string_view metin, AnaSir& sir) {
  auto cozulen = protokol::Base64Coz(metin);
  if (!cozulen || cozulen->size() != sir.size()) {
    if (cozulen) BellekSil(*cozulen);
    return Hata::Yeni("anahtar: gizli servisteki ana sır bozuk");
  }
  std::copy(cozulen->begin(), cozulen->end(), sir.begin());
  BellekSil(*cozulen);
  return true;
}

}  // namespace

const Hata& ErrServisYok() {
  static const Hata h = Hata::Yeni("anahtar: gizli servis yok");
  return h;
}

namespace {

// The read in this process.
Beklenen<bool> buradaOku(AnaSir& sir) {
  auto k = hazirla();
  if (!k) return k.hata();
  GError* e = nullptr;
  gchar* metin = (*k)->ara(&kSema, nullptr, &e, kTurAlani, kTurDegeri, nullptr);
  if (e != nullptr) {
    if (metin != nullptr) (*k)->serbest(metin);
    return hataCevir(**k, e, "okunamadı");
  }
  if (metin == nullptr) return false;
  auto sonuc = sirCoz(metin, sir);
  (*k)->serbest(metin);  // wipes the text
  return sonuc;
}

// In-process write.
Hata buradaYaz(const AnaSir& sir) {
  auto k = hazirla();
  if (!k) return k.hata();
  std::string metin = protokol::Base64Kodla(sir);
  Silici silici(metin);
  GError* e = nullptr;
  const gboolean tamam = (*k)->sakla(&kSema, SECRET_COLLECTION_DEFAULT, kEtiket, metin.c_str(), nullptr, &e,
                                     kTurAlani, kTurDegeri, nullptr);
  if (e != nullptr) return hataCevir(**k, e, "yazılamadı");
  if (!tamam) return Hata::Yeni("anahtar: gizli servis yazılamadı");
  return {};
}

constexpr std::string_view kOkuyucuBayragi = "--yorvel-gizli-servis-okuyucusu";
constexpr std::string_view kYaziciBayragi = "--yorvel-gizli-servis-yazicisi";
constexpr std::size_t kEnUzunSatir = 256;
std::atomic<bool> kopyaKullanilir{false};

std::string hataSatiri(const Hata& h) {
  std::string metin = h.Metin();
  std::replace_if(metin.begin(), metin.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return (h.Iceriyor(ErrServisYok()) ? "S " : "H ") + metin + "\n";
}

// One line of standard input, without its newline.
bool satirOku(std::string& satir) {
  char c = 0;
  while (satir.size() < kEnUzunSatir) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    satir.push_back(c);
  }
  return false;
}

// The copy: does its one job here and answers on standard output, which must be a pipe (the
// secret never goes onto a terminal or into a file). The writer takes the secret's base64 line on
// standard input.
int kopyaCalis(bool yazici) {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return 2;
  AnaSir sir{};
  Silici sirSilici(sir);
  std::string satir;
  Silici satirSilici(satir);
  if (yazici) {
    std::string girdi;
    Silici girdiSilici(girdi);
    if (!satirOku(girdi)) return 2;
    auto cozuldu = sirCoz(girdi, sir);
    Hata h = cozuldu ? buradaYaz(sir) : cozuldu.hata();
    satir = h ? hataSatiri(h) : "1\n";
  } else if (auto bulundu = buradaOku(sir); !bulundu) {
    satir = hataSatiri(bulundu.hata());
  } else {
    satir = *bulundu ? "1 " + protokol::Base64Kodla(sir) + "\n" : "0\n";
  }
  return AkisaYaz(Akis::Cikti, satir) ? 0 : 1;
}

// Runs a copy of this program for one job (`girdi`: the line for its input, if any) and returns
// its answer without the newline. Nothing when no copy could be started: the caller then works here.
std::optional<Beklenen<std::string>> kopyayaSor(std::string_view bayrak, const std::string& girdi,
                                                const char* islem) {
  platform::SurecIstegi istek;
  istek.argumanlar = {"/proc/self/exe", std::string(bayrak)};
  istek.ciktiOku = true;
  istek.girdiYaz = !girdi.empty();
  auto surec = platform::YerelSurecCalistirici()->Baslat(istek);
  if (!surec) return std::nullopt;
  const std::string onEk = std::string("anahtar: gizli servis ") + islem + ": ";
  if (!girdi.empty()) {
    if (Hata h = (*surec)->Yaz(girdi)) return Hata::Sar(onEk, h);
  }
  platform::SurecSonucu r = (*surec)->Bekle(Baglam::Arka());
  Silici silici(r.cikti);
  if (r.hata) return Hata::Sar(onEk, r.hata);
  if (r.cikisKodu != 0 || r.cikti.empty() || r.cikti.back() != '\n') {
    return Hata::Yeni(onEk + "yardımcı süreç yanıt vermedi (çıkış kodu " + std::to_string(r.cikisKodu) +
                      ", sinyal " + std::to_string(r.sinyal) + ")");
  }
  r.cikti.pop_back();
  return std::move(r.cikti);
}

// The error that an answer other than success stands for.
Hata yanitHatasi(std::string_view yanit, const char* islem) {
  if (yanit.starts_with("S ")) {
    std::string_view metin = yanit.substr(2);
    const std::string& onEk = ErrServisYok().Metin();
    if (metin.starts_with(onEk)) metin.remove_prefix(onEk.size());
    return Hata::Sar("", ErrServisYok(), metin);
  }
  if (yanit.starts_with("H ")) return Hata::Yeni(std::string(yanit.substr(2)));
  return Hata::Yeni(std::string("anahtar: gizli servis ") + islem + ": yardımcı sürecin yanıtı anlaşılmadı");
}

}  // namespace

Beklenen<bool> ServistenOku(AnaSir& sir) {
  // Without a session bus the service is not asked at all, and no copy is needed to say so.
  if (!oturumVeriYoluVar()) return servisYokHatasi("oturum veri yolu yok");
  if (kopyaKullanilir.load()) {
    if (auto yanit = kopyayaSor(kOkuyucuBayragi, "", "okunamadı")) {
      if (!*yanit) return yanit->hata();
      Silici silici(**yanit);
      if (**yanit == "0") return false;
      if ((*yanit)->starts_with("1 ")) return sirCoz(std::string_view(**yanit).substr(2), sir);
      return yanitHatasi(**yanit, "okunamadı");
    }
  }
  return buradaOku(sir);
}

Hata ServiseYaz(const AnaSir& sir) {
  if (!oturumVeriYoluVar()) return servisYokHatasi("oturum veri yolu yok");
  if (kopyaKullanilir.load()) {
    std::string girdi = protokol::Base64Kodla(sir) + "\n";
    Silici girdiSilici(girdi);
    if (auto yanit = kopyayaSor(kYaziciBayragi, girdi, "yazılamadı")) {
      if (!*yanit) return yanit->hata();
      if (**yanit == "1") return {};
      return yanitHatasi(**yanit, "yazılamadı");
    }
  }
  return buradaYaz(sir);
}

}  // namespace yorvel::anahtar::ic

namespace yorvel::anahtar {

std::optional<int> GizliOkuyucuKopyasi(int argc, char** argv) {
  if (argc == 2 && argv[1] == ic::kOkuyucuBayragi) return ic::kopyaCalis(false);
  if (argc == 2 && argv[1] == ic::kYaziciBayragi) return ic::kopyaCalis(true);
  ic::kopyaKullanilir = true;
  return std::nullopt;
}

}  // namespace yorvel::anahtar
