// Run time of the disk, pending-restart, offline-address-book and proxy/hosts diagnostics: the
// real Linux readers and the logic, on this machine's mounts and on fixtures of a full desktop
// (a 20,000-line hosts file, an Outlook data folder with its address books and a few hundred files).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "komut/bekleyen_yeniden_baslatma/yeniden_baslatma.h"
#include "komut/disk_durumu/disk.h"
#include "komut/outlook_adres_defteri/outlook.h"
#include "komut/proxy_hosts_tani/proxy_linux.h"

namespace {

namespace fs = std::filesystem;
using namespace yorvel;
using namespace yorvel::komut;

protokol::Komut komut(std::string ad, protokol::Harita p = {}) {
  protokol::Komut k;
  k.OturumID = "o";
  k.KomutID = "k";
  k.Komut = std::move(ad);
  k.Parametreler = std::move(p);
  return k;
}

fs::path geciciKlasor(const char* ad) {
  const auto k = fs::temp_directory_path() / (std::string(ad) + "-" + std::to_string(getpid()));
  fs::remove_all(k);
  fs::create_directories(k);
  return k;
}

void DiskDurumu(benchmark::State& st) {
  auto o = YerelDiskOkuyucu();
  for (auto _ : st) benchmark::DoNotOptimize(diskDurumu(*o, komut("disk_durumu")));
}
BENCHMARK(DiskDurumu)->Unit(benchmark::kMicrosecond);

void BekleyenYenidenBaslatma(benchmark::State& st) {
  auto o = YerelYenidenBaslatmaOkuyucu();
  for (auto _ : st) benchmark::DoNotOptimize(bekleyenYenidenBaslatma(*o, komut("bekleyen_yeniden_baslatma")));
}
BENCHMARK(BekleyenYenidenBaslatma)->Unit(benchmark::kMicrosecond);

// A hosts file of 20,000 entry lines, the target on the last one: a blocklist of long names (about
// 660 KB, of which the first 256 KiB are examined), or short lines that all fit in 256 KiB.
void ProxyHosts20000Satir(benchmark::State& st) {
  const auto k = geciciKlasor("yorvel-bench-hosts");
  {
    std::ofstream f(k / "hosts");
    f << "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n";
    for (int i = 0; i < 19997; ++i) {
      if (st.range(0) != 0) {
        f << "0.0.0.0 reklam" << i << ".izleyici-sunucusu.example.com\n";
      } else {
        f << "::1 h" << i << "\n";
      }
    }
    f << "10.20.30.40 intranet.example\n";
  }
  auto o = LinuxProxyHostsOkuyucu((k / "hosts").string(), [](const char*) { return std::nullopt; });
  const auto c = komut("proxy_hosts_tani", {{"hedef", "intranet.example"}});
  for (auto _ : st) benchmark::DoNotOptimize(proxyHostsTani(*o, c));
  fs::remove_all(k);
}
BENCHMARK(ProxyHosts20000Satir)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An Outlook data folder: profiles' offline caches, 4 address books of 6 files each, and a few
// hundred small files (rules, forms, roaming cache).
void OutlookAdresDefteri(benchmark::State& st) {
  const auto k = geciciKlasor("yorvel-bench-oab");
  const auto outlook = k / "Microsoft" / "Outlook";
  for (int d = 0; d < 4; ++d) {
    const auto oab = outlook / "Offline Address Books" / ("kitap-" + std::to_string(d));
    fs::create_directories(oab);
    for (const char* f : {"udetails.oab", "ubrowse.oab", "uanr.oab", "utmplts.oab", "updndx.oab", "urdndx.oab"}) {
      std::ofstream(oab / f) << "x";
    }
  }
  for (int d = 0; d < 20; ++d) {
    const auto alt = outlook / "RoamCache" / ("b" + std::to_string(d));
    fs::create_directories(alt);
    for (int i = 0; i < 20; ++i) std::ofstream(alt / ("Stream_" + std::to_string(i) + ".dat")) << "x";
  }
  setenv("LOCALAPPDATA", k.c_str(), 1);
  auto o = YerelOutlookOkuyucu();
  for (auto _ : st) benchmark::DoNotOptimize(outlookAdresDefteri(*o, *GercekSaat(), komut("outlook_adres_defteri")));
  unsetenv("LOCALAPPDATA");
  fs::remove_all(k);
}
BENCHMARK(OutlookAdresDefteri)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
