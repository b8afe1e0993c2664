/*
 * Records in a small file which version and executable a running agent is, and builds the messages
 * a later start shows. calisanSurumYaz writes two lines through GuvenliYaz; calisanSurumOku splits
 * them again, and surumUyusmazligiMetni compares the first line with the caller's version.
 * ikinciOrnekBildir joins that mismatch text with the flags this start could not pass on, logs the
 * outcome, shows it in a dialog or on standard error, and returns the process exit code.
 */
#include "ajan/calisan_surum.h"

#include "ajan/guvenli_dosya.h"
#include "ajan/sistem.h"
#include "ajan/surum.h"
#include "temel/cikti.h"
#include "temel/metin.h"

namespace yorvel::ajan {

namespace {

constexpr const char* kDosyaAdi = "calisan-surum";
// A version and a path; anything longer is not ours.
constexpr std::size_t kEnBuyukBoy = 16 * 1024;

std::string dosyaYolu(const std::string& dizin) { return dizin + "/" + kDosyaAdi; }

// The name under which the release files are handed out.
std::string dagitimAdi() {
  const std::string platform(PlatformMetni());
  // When PlatformMetni() gives "windows" the name is "yorvel_windows_amd64.exe"; any other
  // platform text gets no extension.
  return "yorvel_" + platform + "_amd64" + (platform == "windows" ? ".exe" : "");
}

}  // namespace

void calisanSurumYaz(const std::string& dizin, std::string_view surum, std::string_view dosya) {
  std::string icerik(surum);
  icerik += '\n';
  icerik += dosya;
  icerik += '\n';
  (void)GuvenliYaz(dosyaYolu(dizin), icerik, 0600);
}

void calisanSurumYaz(const std::string& dizin) {
  auto dosya = CalisanDosya();
  // Without the executable path nothing is written at all.
  if (!dosya) return;
  calisanSurumYaz(dizin, Surum(), *dosya);
}

std::pair<std::string, std::string> calisanSurumOku(const std::string& dizin) {
  auto icerik = GuvenliOku(dosyaYolu(dizin), kEnBuyukBoy);
  if (!icerik) return {};
  std::string_view s = *icerik;
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  // Only the first line end splits; any further lines stay in the path part.
  const auto lf = s.find('\n');
  if (lf == std::string_view::npos) return {std::string(Kirp(s)), {}};
  return {std::string(Kirp(s.substr(0, lf))), std::string(Kirp(s.substr(lf + 1)))};
}

std::string surumUyusmazligiMetni(const std::string& dizin, std::string_view kendiSurum) {
  const auto [calisan, dosya] = calisanSurumOku(dizin);
  // No record or the same version means no mismatch text.
  if (calisan.empty() || calisan == kendiSurum) return {};
  std::string m = "Velnor uzak destek zaten çalışıyor — ama BAŞKA BİR SÜRÜM.\n\nÇalışan sürüm: " + calisan + "\n";
  m += "Şimdi açtığınız sürüm: " + std::string(kendiSurum) + "\n";
  if (!dosya.empty()) m += "Çalışan dosya: " + dosya + "\n";
  m += "\nBilgisayarınıza kurulmuş eski kopya oturum açılışında kendiliğinden başlıyor ve yeni sürüm onun "
       "yerine geçemiyor.\n\nGüncellemek için yeni dosyayı bir kez şu şekilde çalıştırın:\n" +
       dagitimAdi() + " --kur";
  return m;
}

std::string surumUyusmazligiMetni(const std::string& dizin) { return surumUyusmazligiMetni(dizin, Surum()); }

namespace {

// What the running agent offers in place of a flag that a second start cannot pass on.
std::string bayrakYolu(const std::string& bayrak) {
  // Only a new code has a button in the running agent; every other flag needs a close and a
  // restart with it.
  if (bayrak == "--yeni-kod") return "Yeni bir kod için erişim kodu penceresinde \u201CYeni kod üret\u201D düğmesine basın.";
  return "Bu ayar için erişim kodu penceresinde \u201CKapat\u201D ile uygulamayı kapatın ve " + bayrak +
         " ile yeniden başlatın.";
}

std::string birakilanMetni(const std::vector<std::string>& birakilan, bool uyandirildi) {
  std::string s = uyandirildi ? "Velnor uzak destek zaten çalışıyor; açık olan pencere öne getirildi."
                              : "Velnor uzak destek zaten çalışıyor.";
  s += "\n\nBu başlatmada verilen ";
  for (std::size_t i = 0; i < birakilan.size(); ++i) {
    if (i > 0) s += ", ";
    s += birakilan[i];
  }
  // One flag takes the singular word, more the plural.
  s += birakilan.size() == 1 ? " ayarı" : " ayarları";
  s += " uygulanmadı: çalışan uygulama değiştirilmedi.";
  for (const auto& b : birakilan) s += "\n\n" + bayrakYolu(b);
  return s;
}

}  // namespace

int ikinciOrnekBildir(ui::Arayuz* arayuz, const Gunlukcu* log, const Hata& uyandirmaHatasi,
                      const std::string& uyusmazlik, const std::vector<std::string>& birakilan) {
  if (log != nullptr) {
    // A failed wake-up is logged with its error text; a successful one logs "<nil>".
    if (uyandirmaHatasi) {
      log->Uyari("zaten çalışan bir yorvel örneği var; bu örnek kapanıyor",
                 {Alan("uyandirildi", false), Alan("uyandirma_hata", uyandirmaHatasi.Metin()),
                  Alan("surum_uyusmazligi", !uyusmazlik.empty())});
    } else {
      log->Uyari("zaten çalışan bir yorvel örneği var; bu örnek kapanıyor",
                 {Alan("uyandirildi", true), Alan("uyandirma_hata", "<nil>"),
                  Alan("surum_uyusmazligi", !uyusmazlik.empty())});
    }
    for (const auto& b : birakilan) log->Uyari("ayar çalışan örneğe uygulanmadı", {Alan("bayrak", b)});
  }
  // A mismatch alone still exits 0; only a dropped flag gives 1.
  const int cikis = birakilan.empty() ? 0 : 1;
  std::string metin = uyusmazlik;
  if (!birakilan.empty()) {
    if (!metin.empty()) metin += "\n\n";
    metin += birakilanMetni(birakilan, !uyandirmaHatasi);
  }
  // A successful wake with nothing else to say ends silently; a failed wake falls back to telling
  // the user where the window is.
  if (metin.empty()) {
    if (!uyandirmaHatasi) return cikis;
    metin =
        "Velnor uzak destek zaten çalışıyor.\n\nErişim kodu penceresi açıktır — görev çubuğunda \"Velnor uzak "
        "destek\" penceresine bakın (başka pencerelerin arkasında kalmış olabilir).\n\nPencereyi bulamazsanız "
        "destek görevlisine bildirin.";
  }
  // Without dialogs, mismatch and wake texts are not printed at all.
  if (arayuz == nullptr || !arayuz->Kullanilabilir()) {
    // Without dialogs only a dropped flag is worth a line: the caller typed it.
    if (!birakilan.empty()) (void)AkisaYaz(Akis::HataAkisi, metin + "\n");
    return cikis;
  }
  // A dialog that cannot be shown is logged, and dropped flags are still reported on standard
  // error.
  if (Hata h = arayuz->Bilgi(metin)) {
    if (log != nullptr) log->Uyari("bilgi penceresi gösterilemedi", {HataAlani(h)});
    if (!birakilan.empty()) (void)AkisaYaz(Akis::HataAkisi, metin + "\n");
  }
  return cikis;
}

}  // namespace yorvel::ajan
