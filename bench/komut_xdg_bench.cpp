// The Linux readers of the desktop-backed commands on a fixture the size of a full Debian desktop:
// 2,500 installed packages (about 130 paths each in their file lists, some 20 MB in all), 320
// desktop entries (300 in the system folder, 20 of the user), mimeapps.list and mimeinfo.cache,
// 15 autostart entries. Each run is the whole command: reader and logic, files read afresh (from
// the page cache) except the versions' pass over the package lists, which the reader keeps until
// the package database changes ("kurulu_programlar/ilk" includes it). "kurulu_programlar/surumsuz"
// is the same without the package versions; "dpkg_listeleri/suzgecsiz" splits every list into
// lines, as a pass without the "/applications/" filter would.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "komut/kaynak_kullanimi/kaynak_linux.h"
#include "komut/kurulu_programlar/dpkg.h"
#include "komut/kurulu_programlar/kurulu_linux.h"
#include "komut/posta_istemci_tani/posta_linux.h"
#include "komut/yardimci/xdg/xdg_linux.h"

namespace {

using namespace yorvel;
using namespace yorvel::komut;

constexpr int kPaket = 2500;
constexpr int kMasaustu = 300;
constexpr int kListeSatiri = 130;

void yaz(const std::string& yol, const std::string& metin) {
  std::filesystem::create_directories(std::filesystem::path(yol).parent_path());
  std::ofstream(yol, std::ios::binary) << metin;
}

struct Fikstur {
  std::string kok;
  std::map<std::string, std::string> ortam;

  Fikstur() {
    std::string sablon = std::filesystem::temp_directory_path().string() + "/yorvel-bench-XXXXXX";
    kok = mkdtemp(sablon.data());
    const std::string uyg = kok + "/usr/share/applications/";
    std::string durum;
    for (int p = 0; p < kPaket; ++p) {
      const std::string ad = "paket" + std::to_string(p);
      std::string liste = "/.\n/usr\n/usr/share\n/usr/share/doc\n/usr/share/doc/" + ad + "\n";
      for (int i = 0; i < kListeSatiri; ++i) {
        liste += "/usr/lib/x86_64-linux-gnu/" + ad + "/modules/parca-" + std::to_string(i) + ".so\n";
      }
      if (p % (kPaket / kMasaustu) == 0 && p / (kPaket / kMasaustu) < kMasaustu) {
        const std::string masaustu = uyg + ad + ".desktop";
        liste += masaustu + "\n";
        std::string girdi = "[Desktop Entry]\nType=Application\nName=Uygulama " + std::to_string(p) +
                            "\nName[tr]=Uygulama\nComment=Bir uygulama\nExec=" + ad +
                            " %U\nIcon=" + ad + "\nCategories=Utility;\nMimeType=text/plain;\n";
        if (p % 7 == 0) girdi += "NoDisplay=true\n";
        yaz(masaustu, girdi);
      }
      yaz(kok + "/var/lib/dpkg/info/" + ad + (p % 3 == 0 ? ":amd64" : "") + ".list", liste);
      durum += "Package: " + ad + "\nStatus: install ok installed\nPriority: optional\nSection: utils\n"
               "Installed-Size: 1234\nMaintainer: Bakim <bakim@ornek.org>\nArchitecture: amd64\n"
               "Version: 1." + std::to_string(p) + "-1\nDepends: libc6 (>= 2.34)\n"
               "Description: bir paket\n uzun aciklama satiri\n ikinci satir\n\n";
    }
    yaz(kok + "/var/lib/dpkg/status", durum);
    for (int i = 0; i < 20; ++i) {
      yaz(kok + "/ev/.local/share/applications/kendi" + std::to_string(i) + ".desktop",
          "[Desktop Entry]\nType=Application\nName=Kendi " + std::to_string(i) + "\n");
    }
    yaz(kok + "/ev/.config/mimeapps.list",
        "[Default Applications]\ntext/html=paket8.desktop\nx-scheme-handler/http=paket8.desktop\n"
        "[Added Associations]\ntext/plain=paket16.desktop;\n");
    std::string onbellek = "[MIME Cache]\n";
    for (int i = 0; i < 300; ++i) onbellek += "application/x-tur" + std::to_string(i) + "=paket8.desktop;\n";
    onbellek += "x-scheme-handler/mailto=paket24.desktop;\n";
    yaz(uyg + "mimeinfo.cache", onbellek);
    for (int i = 0; i < 15; ++i) {
      yaz(kok + "/etc/xdg/autostart/oto" + std::to_string(i) + ".desktop",
          "[Desktop Entry]\nType=Application\nName=Oto\nExec=oto\n");
    }
    yaz(kok + "/proc/meminfo", "MemTotal:       16318460 kB\nMemFree:  100 kB\nMemAvailable:    8159230 kB\n");
    yaz(kok + "/proc/stat", "cpu  10 2 30 400 5 6 7 8 0 0\n");
    ortam = {{"HOME", kok + "/ev"},
             {"XDG_DATA_DIRS", kok + "/usr/local/share:" + kok + "/usr/share"},
             {"XDG_CONFIG_DIRS", kok + "/etc/xdg"},
             {"XDG_CURRENT_DESKTOP", "GNOME"},
             {"LOCALAPPDATA", kok + "/lad"}};
  }
  ~Fikstur() {
    std::error_code e;
    std::filesystem::remove_all(kok, e);
  }

  xdg::OrtamOkuyucu Ortam() const {
    return [this](const char* ad) -> std::optional<std::string> {
      const auto it = ortam.find(ad);
      return it == ortam.end() ? std::nullopt : std::optional(it->second);
    };
  }
};

const Fikstur& fikstur() {
  static const Fikstur f;
  return f;
}

protokol::Komut komut(const char* ad) {
  protokol::Komut k;
  k.OturumID = "o";
  k.KomutID = "k";
  k.Komut = ad;
  return k;
}

void BM_KuruluProgramlar(benchmark::State& st) {
  const auto& f = fikstur();
  auto o = LinuxKuruluProgramOkuyucu(f.Ortam(), f.kok + "/var/lib/dpkg");
  for (auto _ : st) {
    auto s = kuruluProgramlar(*o, komut("kurulu_programlar"));
    benchmark::DoNotOptimize(s);
    if (s.Alanlar.at("program_sayisi") != protokol::Deger(std::int64_t{277})) st.SkipWithError(s.Ozet.c_str());
  }
}
BENCHMARK(BM_KuruluProgramlar)->Name("kurulu_programlar")->Unit(benchmark::kMillisecond);

// The first run of a process (or the first after the package database changed): the pass over
// the package lists included.
void BM_KuruluProgramlarIlk(benchmark::State& st) {
  const auto& f = fikstur();
  for (auto _ : st) {
    auto o = LinuxKuruluProgramOkuyucu(f.Ortam(), f.kok + "/var/lib/dpkg");
    benchmark::DoNotOptimize(kuruluProgramlar(*o, komut("kurulu_programlar")));
  }
}
BENCHMARK(BM_KuruluProgramlarIlk)->Name("kurulu_programlar/ilk")->Unit(benchmark::kMillisecond);

void BM_KuruluProgramlarSurumsuz(benchmark::State& st) {
  const auto& f = fikstur();
  auto o = LinuxKuruluProgramOkuyucu(f.Ortam(), f.kok + "/yok");
  for (auto _ : st) benchmark::DoNotOptimize(kuruluProgramlar(*o, komut("kurulu_programlar")));
}
BENCHMARK(BM_KuruluProgramlarSurumsuz)->Name("kurulu_programlar/surumsuz")->Unit(benchmark::kMillisecond);

// One pass over every package list for the 300 system desktop files, with or without the filter.
void dpkgListeleri(benchmark::State& st, std::string_view suzgec) {
  const auto& f = fikstur();
  std::set<std::string, std::less<>> aranan;
  for (const auto& d : xdg::MasaustuDosyalari({f.kok + "/usr/share/applications"}, true).dosyalar) aranan.insert(d.yol);
  aranan.insert("/usr/share/applications/kimsenin.desktop");  // one no package ships: no early end
  const std::string klasor = f.kok + "/var/lib/dpkg/info";
  for (auto _ : st) {
    std::map<std::string, std::string> bulunan;
    DIR* d = opendir(klasor.c_str());
    while (const dirent* g = readdir(d)) {
      const auto paket = dpkg::ListePaketi(g->d_name);
      if (paket.empty()) continue;
      auto metin = xdg::DosyaMetni(klasor + "/" + g->d_name);
      if (metin && *metin) dpkg::ListedeAra(**metin, paket, suzgec, aranan, bulunan);
    }
    closedir(d);
    if (bulunan.size() != aranan.size() - 1) st.SkipWithError("eksik");
  }
}
void BM_DpkgSuzgecli(benchmark::State& st) { dpkgListeleri(st, "/applications/"); }
void BM_DpkgSuzgecsiz(benchmark::State& st) { dpkgListeleri(st, ""); }
BENCHMARK(BM_DpkgSuzgecli)->Name("dpkg_listeleri/suzgecli")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DpkgSuzgecsiz)->Name("dpkg_listeleri/suzgecsiz")->Unit(benchmark::kMillisecond);

void BM_PostaIstemciTani(benchmark::State& st) {
  const auto& f = fikstur();
  auto o = LinuxPostaOkuyucu(f.Ortam());
  for (auto _ : st) {
    auto s = postaIstemciTani(*o, komut("posta_istemci_tani"));
    if (s.Alanlar.at("varsayilan_istemci") != protokol::Deger("diger")) st.SkipWithError(s.Ozet.c_str());
  }
}
BENCHMARK(BM_PostaIstemciTani)->Name("posta_istemci_tani")->Unit(benchmark::kMillisecond);

// Without the 750 ms wait between the two processor samples, which is there by design.
void BM_KaynakKullanimi(benchmark::State& st) {
  const auto& f = fikstur();
  auto o = LinuxKaynakOkuyucu(f.kok, f.Ortam());
  for (auto _ : st) {
    auto s = kaynakKullanimi(*o, Baglam::Arka(), komut("kaynak_kullanimi"), std::chrono::milliseconds(0));
    if (s.Alanlar.at("baslangic_sayisi") != protokol::Deger(std::int64_t{15})) st.SkipWithError(s.Ozet.c_str());
  }
}
BENCHMARK(BM_KaynakKullanimi)->Name("kaynak_kullanimi/beklemesiz")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
