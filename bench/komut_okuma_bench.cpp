// Run time of the read-only diagnostics "vpn_durumu", "yazici_listesi" and "olay_gunlugu_ozeti" with
// their real Linux readers and logic:
// - vpn_durumu on this machine, and on a desktop's worth of interfaces (a sysfs fixture of 40:
//   Ethernet, Wi-Fi, bridges and veths of containers, tunnels, WireGuard, PPP);
// - yazici_listesi through libcups against the configured scheduler (none on a build machine:
//   then it measures the failed connection);
// - olay_gunlugu_ozeti on a journal of 20 boots and 40,000 records written by
//   systemd-journal-remote (the command waits by design only when a query has many records: its
//   budget is 20 s), and on this machine's own system journal.
#include <benchmark/benchmark.h>
#include <net/if.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "komut/olay_gunlugu_ozeti/olay_linux.h"
#include "komut/vpn_durumu/vpn_linux.h"
#include "komut/yazici_listesi/yazici.h"

namespace {

namespace fs = std::filesystem;
using namespace yorvel;
using namespace yorvel::komut;

protokol::Komut komut(const char* ad) {
  protokol::Komut k;
  k.OturumID = "oturum";
  k.KomutID = "komut";
  k.Komut = ad;
  return k;
}

fs::path geciciKlasor(const char* ad) {
  std::string sablon = (fs::temp_directory_path() / ad).string() + "-XXXXXX";
  return ::mkdtemp(sablon.data());
}

void BM_VpnDurumu_Makine(benchmark::State& state) {
  auto okuyucu = YerelVpnOkuyucu();
  for (auto _ : state) benchmark::DoNotOptimize(vpnDurumu(*okuyucu, komut("vpn_durumu")));
}
BENCHMARK(BM_VpnDurumu_Makine)->Unit(benchmark::kMicrosecond);

void BM_VpnDurumu_Masaustu(benchmark::State& state) {
  const fs::path kok = geciciKlasor("yorvel-vpn-bench");
  std::vector<VpnArayuzu> arayuzler;
  const auto ekle = [&](const std::string& ad, int tip, const std::string& uevent, bool surucu) {
    const fs::path k = kok / "sys/class/net" / ad;
    fs::create_directories(k);
    std::ofstream(k / "type") << tip << '\n';
    std::ofstream(k / "uevent") << uevent << "INTERFACE=" << ad << '\n';
    if (surucu) {
      fs::create_directories(k / "device");
      fs::create_symlink("../../../bus/pci/drivers/e1000e", k / "device/driver");
    }
    VpnArayuzu a{ad, IFF_UP | IFF_RUNNING, {}};
    VpnAdresi v4;
    v4.bayt = {10, 0, static_cast<std::uint8_t>(arayuzler.size()), 2};
    VpnAdresi v6;
    v6.ipv6 = true;
    v6.bayt = {0xfe, 0x80};
    a.adresler = {v4, v6};
    arayuzler.push_back(a);
  };
  ekle("lo", 772, "", false);
  ekle("enp0s31f6", 1, "", true);
  ekle("wlp2s0", 1, "DEVTYPE=wlan\n", true);
  ekle("docker0", 1, "DEVTYPE=bridge\n", false);
  ekle("virbr0", 1, "DEVTYPE=bridge\n", false);
  for (int i = 0; i < 28; ++i) ekle("veth" + std::to_string(1000 + i), 1, "", false);
  ekle("wg0", 65534, "DEVTYPE=wireguard\n", false);
  ekle("tun0", 65534, "", false);
  ekle("tailscale0", 65534, "", false);
  ekle("ppp0", 512, "DEVTYPE=ppp\n", false);
  ekle("sit0", 776, "", false);
  ekle("gre0", 778, "", false);
  ekle("ip6tnl0", 769, "", false);
  auto okuyucu = LinuxVpnOkuyucu(kok.string(), [&] { return Beklenen(arayuzler); });
  for (auto _ : state) benchmark::DoNotOptimize(vpnDurumu(*okuyucu, komut("vpn_durumu")));
  state.counters["arayuz"] = static_cast<double>(arayuzler.size());
  fs::remove_all(kok);
}
BENCHMARK(BM_VpnDurumu_Masaustu)->Unit(benchmark::kMicrosecond);

void BM_YaziciListesi(benchmark::State& state) {
  auto okuyucu = YerelYaziciOkuyucu();
  okuyucu->Oku();  // libcups loaded once, as after the first run in the agent
  for (auto _ : state) benchmark::DoNotOptimize(yaziciListesi(*okuyucu, komut("yazici_listesi")));
}
BENCHMARK(BM_YaziciListesi)->Unit(benchmark::kMicrosecond);

void BM_OlayGunluguOzeti_Gunluk(benchmark::State& state) {
  const fs::path klasor = geciciKlasor("yorvel-olay-bench");
  {
    const auto simdi = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::ofstream f(klasor / "kayitlar.export");
    constexpr int kAcilis = 20, kKayit = 2000;
    constexpr std::int64_t kAralik = 6LL * 3600 * 1000000 / kKayit;  // a boot every 6 hours
    for (int b = 0; b < kAcilis; ++b) {
      for (int i = 0; i < kKayit; ++i) {
        const std::int64_t an = simdi - (kAcilis - b) * 6LL * 3600 * 1000000 + i * kAralik;
        f << "__REALTIME_TIMESTAMP=" << an << "\n__MONOTONIC_TIMESTAMP=" << (i + 1) * kAralik
          << "\n_BOOT_ID=" << std::string(30, 'a') << static_cast<char>('0' + b / 10) << b % 10
          << "\nPRIORITY=" << (i % 50 == 0 ? 3 : i % 97 == 0 ? 2 : 6)
          << (i % 97 == 0 ? "\n_TRANSPORT=kernel" : "\n_TRANSPORT=journal") << "\nMESSAGE=kayıt " << i
          << "\n\n";
      }
    }
  }
  const std::string yaz = "/lib/systemd/systemd-journal-remote -o " + (klasor / "sistem.journal").string() +
                          " " + (klasor / "kayitlar.export").string() + " 2>/dev/null";
  if (std::system(yaz.c_str()) != 0) {
    state.SkipWithError("systemd-journal-remote yok");
    fs::remove_all(klasor);
    return;
  }
  auto okuyucu = LinuxOlayOkuyucu(klasor.string());
  for (auto _ : state) benchmark::DoNotOptimize(olayGunluguOzeti(*okuyucu, *GercekSaat(), komut("olay_gunlugu_ozeti")));
  fs::remove_all(klasor);
}
BENCHMARK(BM_OlayGunluguOzeti_Gunluk)->Unit(benchmark::kMillisecond);

void BM_OlayGunluguOzeti_SistemGunlugu(benchmark::State& state) {
  auto okuyucu = YerelOlayOkuyucu();
  for (auto _ : state) benchmark::DoNotOptimize(olayGunluguOzeti(*okuyucu, *GercekSaat(), komut("olay_gunlugu_ozeti")));
}
BENCHMARK(BM_OlayGunluguOzeti_SistemGunlugu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
