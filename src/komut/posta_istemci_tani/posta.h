// "posta_istemci_tani": which Outlook the user has (classic, new, both, none), how many mail
// profiles exist, which program handles mail links, and how large the offline cache files are.
// Every probe answers present, absent or unreadable; the unreadable ones are reported as such.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "komut/defter.h"
#include "komut/yurutucu.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

struct PostaYoklama {
  bool var = false;
  bool okunamadi = false;
};
struct PostaSayi {
  std::uint64_t sayi = 0;  // 0 when unreadable
  bool okunamadi = false;
};
struct PostaMetin {
  std::string metin;  // empty when absent or unreadable
  bool okunamadi = false;
};

inline constexpr int kKlasikOutlookAnahtari = 3;
inline constexpr int kPostaProfilAnahtari = 4;

class PostaOkuyucu {
 public:
  virtual ~PostaOkuyucu() = default;
  // The classic client's App Paths keys, `sira` 0..2 (machine, machine 32-bit, user).
  virtual PostaYoklama KlasikOutlook(int sira) = 0;
  // The new Outlook app's package folder under LOCALAPPDATA (not following a final link).
  virtual PostaYoklama YeniOutlookKlasoru() = 0;
  // The new Outlook app's App Paths key.
  virtual PostaYoklama YeniOutlookAnahtari() = 0;
  // Number of profiles under profile key `sira` 0..3; absent counts 0.
  virtual PostaSayi ProfilSayisi(int sira) = 0;
  // What handles mail links: a ProgId on Windows, a desktop-file ID on Linux; empty when none.
  virtual PostaMetin MailtoIsleyicisi() = 0;
  // Total bytes of the "*.ost" files directly in LOCALAPPDATA\Microsoft\Outlook.
  virtual PostaSayi OstToplamBayt() = 0;
};

// The reader of this platform.
std::shared_ptr<PostaOkuyucu> YerelPostaOkuyucu();

// The mail-link handler word of a ProgId or desktop-file ID: "yok", "yeni", "klasik",
// "thunderbird" or "diger".
std::string PostaIstemciSozcugu(std::string_view isleyici);
// An offline cache file's name: "*.ost", case-sensitive.
bool OstDosyasiMi(std::string_view ad);

// The one record of "posta_istemci_tani"; it never fails.
protokol::Sonuc postaIstemciTani(PostaOkuyucu& okuyucu, const protokol::Komut& komut);

// Its entry in the command registry.
extern const KomutGirdisi postaIstemciTaniKomutu;

}  // namespace yorvel::komut
