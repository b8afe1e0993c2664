/*
 * Carries out the install command. programKur looks up the catalogue package and stops early when
 * its main file is already under LOCALAPPDATA. Otherwise it runs the package manager found there,
 * times the run on the context clock and checks the main file again. programKurEngeli repeats the
 * cheap checks without running anything, so the command can be refused before its confirmation
 * question. yolBirlestir builds and cleans every path, and kisaCikti, with temizSatir and
 * ilerlemeCubugu, turns the captured output into the failure summary.
 */
#include "komut/program_kur/kur.h"

#include <deque>
#include <utility>

#include "komut/program_kur/soru.h"
#include "komut/sonuc.h"
#include "protokol/katalog.h"
#include "temel/metin.h"
#include "temel/utf8.h"

namespace yorvel::komut {
namespace {

// The package manager's place under the user's local application-data folder.
std::string wingetYolu(const std::string& kok, char ayirici) {
  // With '/' the backslashes of the relative part become slashes, so the same relative path serves
  // on both platforms.
  return yolBirlestir(kok, "Microsoft\\WindowsApps\\winget.exe", ayirici);
}

// kCiktiButcesi caps the failure summary in bytes; kSonSatirlar is how many trailing output lines
// are kept for it.
constexpr std::size_t kCiktiButcesi = 480;
constexpr std::size_t kSonSatirlar = 4;

// With '\\' both slashes separate; with '/' only the slash does.
bool ayiriciMi(char c, char ayirici) { return c == ayirici || (ayirici == '\\' && c == '/'); }

// Valid UTF-8 only, with terminal escape sequences (ESC '[' ... final byte) and other control
// characters removed and tabs turned into blanks, so that the summary can be sent.
std::string temizSatir(std::string_view satir) {
  std::string s;
  for (std::size_t i = 0; i < satir.size();) {
    const auto a = Utf8Oku(satir, i);
    i += a.genislik;
    // An invalid UTF-8 sequence is dropped whole.
    if (a.gecersiz) continue;
    // Skips a CSI sequence up to and including its final byte 0x40..0x7E, so "\x1b[32m" vanishes.
    // An unterminated one swallows the rest of the line.
    if (a.kod == 0x1B && i < satir.size() && satir[i] == '[') {
      ++i;
      while (i < satir.size() && !(satir[i] >= 0x40 && satir[i] <= 0x7E)) ++i;
      if (i < satir.size()) ++i;
      continue;
    }
    if (a.kod == '\t') {
      s += ' ';
    } else if (a.kod >= 0x20 && a.kod != 0x7F) {
      Utf8Ekle(s, a.kod);
    }
  }
  return s;
}

bool ilerlemeCubugu(std::string_view satir) {
  // Lines containing the full-block or medium-shade character are treated as progress bars.
  return satir.find("\u2588") != std::string_view::npos || satir.find("\u2592") != std::string_view::npos;
}

// Every outcome after the parameter checks carries these same five fields.
protokol::Sonuc alanli(const protokol::Komut& komut, bool ok, bool kuruldu, bool zaten, bool dogrulandi,
                       std::int64_t cikis, std::int64_t sure) {
  auto s = bosSonuc(komut);
  s.Ok = ok;
  s.Alanlar["kuruldu"] = kuruldu;
  s.Alanlar["zaten_kurulu"] = zaten;
  s.Alanlar["dogrulandi"] = dogrulandi;
  s.Alanlar["cikis_kodu"] = cikis;
  s.Alanlar["sure_sn"] = sure;
  return s;
}

}  // namespace

std::string yolBirlestir(std::string_view kok, std::string_view goreli, char ayirici) {
  std::string tam(kok);
  // The separator is added only when both sides are non-empty.
  if (!tam.empty() && !goreli.empty()) tam += ayirici;
  for (char c : goreli) tam += (ayirici == '/' && c == '\\') ? '/' : c;

  // What stays in front of the parts: a drive ("C:"), and whether the path starts at a root.
  std::string onek;
  std::size_t i = 0;
  // A drive prefix is recognised only with '\\'.
  if (ayirici == '\\' && tam.size() >= 2 && tam[1] == ':') {
    onek = tam.substr(0, 2);
    i = 2;
  }
  bool kokten = i < tam.size() && ayiriciMi(tam[i], ayirici);
  // Two leading separators and no drive make a UNC path.
  bool unc = kokten && onek.empty() && ayirici == '\\' && tam.size() > 1 && ayiriciMi(tam[1], ayirici);
  std::vector<std::string_view> parcalar;
  std::string_view kalan = std::string_view(tam).substr(i);
  while (!kalan.empty()) {
    std::size_t son = 0;
    while (son < kalan.size() && !ayiriciMi(kalan[son], ayirici)) ++son;
    const auto p = kalan.substr(0, son);
    kalan.remove_prefix(son < kalan.size() ? son + 1 : son);
    if (p.empty() || p == ".") continue;
    // ".." removes the previous real part. At a root it is dropped and in a relative path it is
    // kept: "C:\A" + "..\..\B" gives "C:\B", while "a/../../b" with '/' gives "../b".
    if (p == ".." && !parcalar.empty() && parcalar.back() != "..") {
      parcalar.pop_back();
    } else if (p != ".." || !kokten) {
      parcalar.push_back(p);
    }
  }
  std::string sonuc = onek;
  if (kokten) sonuc += ayirici;
  if (unc) sonuc += ayirici;  // \\server\share keeps both of its leading separators
  for (std::size_t k = 0; k < parcalar.size(); ++k) {
    if (k > 0) sonuc += ayirici;
    sonuc += parcalar[k];
  }
  // A path that cleans away to nothing becomes ".".
  return sonuc.empty() ? "." : sonuc;
}

std::string kisaCikti(std::string_view ad, std::int64_t cikisKodu, std::string_view cikti) {
  // Holds at most the last kSonSatirlar meaningful lines, dropping the oldest.
  std::deque<std::string> son;
  while (!cikti.empty()) {
    const auto lf = cikti.find('\n');
    auto satir = temizSatir(cikti.substr(0, lf));
    cikti.remove_prefix(lf == std::string_view::npos ? cikti.size() : lf + 1);
    const auto kirpik = Kirp(satir);
    // Blank and progress-bar lines are skipped before the count, so they never push real lines
    // out.
    if (kirpik.empty() || ilerlemeCubugu(kirpik)) continue;
    son.emplace_back(kirpik);
    if (son.size() > kSonSatirlar) son.pop_front();
  }
  std::string metin = std::string(ad) + " kurulamadı (çıkış " + std::to_string(cikisKodu) + ")";
  for (const auto& satir : son) {
    // Lines are appended oldest first; the first one that would pass the budget ends the loop and
    // drops the rest.
    if (metin.size() + satir.size() + 3 > kCiktiButcesi) break;
    metin += " · " + satir;
  }
  return metin;
}

KurulumCalismasi SurecliKurulumOkuyucu::Calistir(const BaglamPtr& baglam, const std::string& program,
                                                 const std::vector<std::string>& argumanlar) {
  platform::SurecIstegi istek;
  istek.argumanlar.push_back(program);
  istek.argumanlar.insert(istek.argumanlar.end(), argumanlar.begin(), argumanlar.end());
  istek.ciktiOku = true;
  istek.hataCiktisiDa = true;
  istek.ciktiSonu = true;  // the summary takes the last lines
  istek.pencereGizli = true;
  KurulumCalismasi c;
  auto surec = calistirici_->Baslat(istek);
  // If the process cannot start, the result has no exit code and empty output.
  if (!surec) return c;
  auto s = (*surec)->Bekle(baglam);
  c.cikti = std::move(s.cikti);
  // An exit code is kept only for a normal end: no error, the context not ended and no signal.
  if (!s.hata && !s.baglamBitti && s.sinyal == 0)
    c.cikisKodu = static_cast<std::uint32_t>(s.cikisKodu);
  return c;
}

protokol::Sonuc programKur(KurulumOkuyucu& okuyucu, const BaglamPtr& baglam, const protokol::Komut& komut) {
  auto it = komut.Parametreler.find("paket");
  const std::string* anahtar = it != komut.Parametreler.end() ? it->second.Metin() : nullptr;
  auto paket = anahtar != nullptr ? protokol::PaketBul(*anahtar) : std::nullopt;
  // A missing, non-text or unknown package key all give "gecersiz_parametre".
  if (!paket) return hataliSonuc(komut, "gecersiz_parametre");

  const std::string kok = okuyucu.Ortam("LOCALAPPDATA");
  if (kok.empty()) return hataliSonuc(komut, "desteklenmiyor");
  const char ayirici = okuyucu.YolAyirici();
  const std::string anaDosya = yolBirlestir(kok, paket->DogrulamaYol, ayirici);
  // When the main file already exists, the package manager never runs, and the result is ok with
  // zaten_kurulu and dogrulandi set.
  if (okuyucu.DosyaVar(anaDosya)) {
    auto s = alanli(komut, true, false, true, true, 0, 0);
    s.Ozet = paket->Ad + " zaten kurulu, kurulum atlandı";
    return s;
  }
  const std::string winget = wingetYolu(kok, ayirici);
  // YolVar, not DosyaVar, because an execution alias at this path counts.
  if (!okuyucu.YolVar(winget)) return hataliSonuc(komut, "winget_yok");

  const Saat& saat = KomutSaati(baglam);
  const auto bas = saat.Simdi();
  auto calisma = okuyucu.Calistir(baglam, winget,
                                  {"install", "-e", "--id", paket->WingetID, "--scope", "user", "--silent",
                                   "--accept-package-agreements", "--accept-source-agreements",
                                   "--disable-interactivity"});
  // Whole seconds, truncated.
  const auto sure = std::chrono::duration_cast<std::chrono::seconds>(saat.Simdi() - bas).count();
  std::int64_t cikis = -1;
  // With no exit code, an ended context gives "zaman_asimi" with no fields. Otherwise cikis stays
  // -1 and the file is still checked.
  if (calisma.cikisKodu) {
    cikis = *calisma.cikisKodu;
  } else if (baglam->Bitti()) {
    return hataliSonuc(komut, "zaman_asimi");
  }
  const bool dogrulandi = okuyucu.DosyaVar(anaDosya);
  // Both are needed: exit 0 without the file fails, and so does the file with a nonzero exit,
  // though then dogrulandi is true.
  const bool kuruldu = cikis == 0 && dogrulandi;
  auto s = alanli(komut, kuruldu, kuruldu, false, dogrulandi, cikis, sure);
  if (kuruldu) {
    s.Ozet = paket->Ad + " kuruldu ve dosyası doğrulandı";
  } else {
    s.Hata = "kurulum_basarisiz";
    s.Ozet = kisaCikti(paket->Ad, cikis, calisma.cikti);
  }
  return s;
}

// Runs the same checks as programKur in the same order, but without starting anything.
std::string programKurEngeli(Yurutucu& y, const BaglamPtr&, const protokol::Komut& komut) {
  auto okuyucu = y.servisler().Al<KurulumOkuyucu>();
  if (!okuyucu) return "desteklenmiyor";
  const std::string kok = okuyucu->Ortam("LOCALAPPDATA");
  if (kok.empty()) return "desteklenmiyor";
  auto it = komut.Parametreler.find("paket");
  const std::string* anahtar = it != komut.Parametreler.end() ? it->second.Metin() : nullptr;
  if (anahtar == nullptr || !protokol::PaketBul(*anahtar)) return "gecersiz_parametre";
  if (!okuyucu->YolVar(wingetYolu(kok, okuyucu->YolAyirici()))) return "winget_yok";
  // An empty string means nothing blocks the install.
  return {};
}

namespace {

std::string programKurSorusuYap(const protokol::Harita& p) { return programKurSorusu(programKurKonusu(p)); }

// Binds the topic, the question, the refusal code and the obstacle check of this command's second
// confirmation.
const IkinciOnay programKurOnayi{&programKurKonusu, &programKurSorusuYap, "kurulum_reddedildi", &programKurEngeli};

}  // namespace

// The handler runs against the platform's KurulumOkuyucu service, which is built by
// YerelKurulumOkuyucu.
const KomutGirdisi programKurKomutu{&servisleIsle<KurulumOkuyucu, &programKur>,
                                    &servisKur<KurulumOkuyucu, &YerelKurulumOkuyucu>, &programKurOnayi};

}  // namespace yorvel::komut
