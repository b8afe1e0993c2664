// The master secret in the Secret Service, through libsecret loaded with dlopen on first use. The
// secret is stored as its base64 text under the schema "tr.velnor.yorvel.AnaSir".
#include "anahtar/gizli_servis_linux.h"

#include <dlfcn.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "anahtar/gizli.h"
#include "protokol/base64.h"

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
    void* m = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (m == nullptr) {
      const char* e = ::dlerror();
      s.yuklemeHatasi = e != nullptr ? e : "libsecret-1.so.0 yüklenemedi";
      return s;
    }
    s.ara = reinterpret_cast<AraIslevi>(::dlsym(m, "secret_password_lookup_nonpageable_sync"));
    s.sakla = reinterpret_cast<SaklaIslevi>(::dlsym(m, "secret_password_store_sync"));
    s.serbest = reinterpret_cast<SerbestIslevi>(::dlsym(m, "secret_password_free"));
    s.hataSerbest = reinterpret_cast<HataSerbestIslevi>(::dlsym(m, "g_error_free"));
    s.dbusHataAlani = reinterpret_cast<AlanIslevi>(::dlsym(m, "g_dbus_error_quark"));
    if (s.ara == nullptr || s.sakla == nullptr || s.serbest == nullptr || s.hataSerbest == nullptr ||
        s.dbusHataAlani == nullptr) {
      s.ara = nullptr;
      s.yuklemeHatasi = "libsecret işlevleri bulunamadı";
    }
    return s;
  }();
  return k;
}

// A session bus to ask: its address in the environment, or the usual socket in the runtime folder.
// Without one, GLib would try to start a bus of its own, which is not ours to do.
bool oturumVeriYoluVar() {
  const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (adres != nullptr && adres[0] != '\0') return true;
  const char* calisma = std::getenv("XDG_RUNTIME_DIR");
  if (calisma == nullptr || calisma[0] != '/') return false;
  struct stat st {};
  return ::stat((std::string(calisma) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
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

}  // namespace

const Hata& ErrServisYok() {
  static const Hata h = Hata::Yeni("anahtar: gizli servis yok");
  return h;
}

Beklenen<bool> ServistenOku(AnaSir& sir) {
  auto k = hazirla();
  if (!k) return k.hata();
  GError* e = nullptr;
  gchar* metin = (*k)->ara(&kSema, nullptr, &e, kTurAlani, kTurDegeri, nullptr);
  if (e != nullptr) {
    if (metin != nullptr) (*k)->serbest(metin);
    return hataCevir(**k, e, "okunamadı");
  }
  if (metin == nullptr) return false;
  auto cozulen = protokol::Base64Coz(metin);
  (*k)->serbest(metin);  // wipes the text
  if (!cozulen || cozulen->size() != sir.size()) {
    if (cozulen) BellekSil(*cozulen);
    return Hata::Yeni("anahtar: gizli servisteki ana sır bozuk");
  }
  std::copy(cozulen->begin(), cozulen->end(), sir.begin());
  BellekSil(*cozulen);
  return true;
}

Hata ServiseYaz(const AnaSir& sir) {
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

}  // namespace yorvel::anahtar::ic
