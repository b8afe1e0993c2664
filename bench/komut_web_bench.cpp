// The agent's own time in one run of "web_erisim_tani" against an HTTPS server on this machine:
// the server runs in a child process, so the process CPU time measured here is the agent's alone
// (connection, handshake, certificate check against the default verify paths, request and
// answer), without waiting on the network. The steps are measured whole and one by one; the
// command itself cannot be pointed at loopback (its address filter forbids it), so the run calls
// the reader's steps in the command's order.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "komut/web_erisim_tani/web.h"
#include "web_erisim_tani/tls_sunucu_linux.h"

namespace {

using namespace yorvel;
using namespace yorvel::komut;

struct YerelSunucu {
  pid_t pid = -1;
  std::uint16_t port = 0;
  std::string kokDosyasi = "/tmp/yorvel-web-bench-kok.pem";
  std::string klasor = "/tmp/yorvel-web-bench-kokler";

  YerelSunucu() {
    int boru[2];
    if (pipe(boru) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(boru[0]);
      signal(SIGPIPE, SIG_IGN);  // a client that leaves early must not end the server
      auto kok = test::SertifikaYap("", -86400, 86400 * 365, nullptr, true);
      auto yaprak = test::SertifikaYap("localhost", -86400, 86400 * 90, kok.get(), false);
      std::ofstream(kokDosyasi) << kok->Pem();
      mkdir(klasor.c_str(), 0700);
      char ad[32];
      std::snprintf(ad, sizeof ad, "/%08lx.0", X509_subject_name_hash(kok->x));
      std::ofstream(klasor + ad) << kok->Pem();
      test::Sunucu s("127.0.0.1", yaprak.get(), nullptr, [](const std::string&) {
        const std::time_t t = std::time(nullptr);
        char tarih[64];
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(tarih, sizeof tarih, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        return "HTTP/1.1 200 OK\r\nDate: " + std::string(tarih) +
               "\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'x');
      });
      [[maybe_unused]] auto r = write(boru[1], &s.port, sizeof s.port);
      pause();
      _exit(0);
    }
    close(boru[1]);
    [[maybe_unused]] auto r = read(boru[0], &port, sizeof port);
    close(boru[0]);
    // The system's trusted roots, with the test's authority among them: the default file (the
    // whole bundle) and a hashed folder that holds the system's roots and the test's.
    std::ofstream(kokDosyasi, std::ios::app) << std::ifstream("/etc/ssl/certs/ca-certificates.crt").rdbuf();
    setenv("SSL_CERT_FILE", kokDosyasi.c_str(), 1);
    setenv("SSL_CERT_DIR", (klasor + ":/etc/ssl/certs").c_str(), 1);
  }
  ~YerelSunucu() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::remove(kokDosyasi.c_str());
    std::filesystem::remove_all(klasor);
  }
};

YerelSunucu& sunucu() {
  static YerelSunucu s;
  return s;
}

void BM_WebTamCalisma(benchmark::State& state) {
  auto web = YerelWebServisi();
  const auto baglam = Baglam::Arka();
  for (auto _ : state) {
    auto tls = web->Baglan(baglam, "127.0.0.1", sunucu().port, kWebAdimSuresi);
    if (!tls) {
      state.SkipWithError(tls.hata().Metin().c_str());
      break;
    }
    const auto son = std::chrono::steady_clock::now() + kWebAdimSuresi;
    if ((*tls)->ElSikis(baglam, "localhost", son)) {
      state.SkipWithError("el sıkışması");
      break;
    }
    const auto sertifika = (*tls)->Sertifika("localhost", web->Simdi());
    const auto yanit = webIstek(baglam, **tls, "localhost", "/", son);
    if (!sertifika.gecerli || yanit.durum != 200) {
      state.SkipWithError("beklenmeyen yanıt");
      break;
    }
    benchmark::DoNotOptimize(web->YerelIP());
    benchmark::DoNotOptimize(varsayilanTarayici(*web));
  }
}
BENCHMARK(BM_WebTamCalisma)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The certificate check alone, on one connection: the default verify paths (the system's roots,
// read afresh for every check) loaded, the chain built.
void BM_WebSertifikaDenetimi(benchmark::State& state) {
  auto web = YerelWebServisi();
  auto tls = web->Baglan(Baglam::Arka(), "127.0.0.1", sunucu().port, kWebAdimSuresi);
  if (!tls) {
    state.SkipWithError(tls.hata().Metin().c_str());
    return;
  }
  if (Hata h = (*tls)->ElSikis(Baglam::Arka(), "localhost", std::chrono::steady_clock::now() + kWebAdimSuresi)) {
    state.SkipWithError(h.Metin().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize((*tls)->Sertifika("localhost", web->Simdi()));
}
BENCHMARK(BM_WebSertifikaDenetimi)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The route probe and the default browser (the desktop's mime-apps lookup).
void BM_WebYerelIPVeTarayici(benchmark::State& state) {
  auto web = YerelWebServisi();
  for (auto _ : state) {
    benchmark::DoNotOptimize(web->YerelIP());
    benchmark::DoNotOptimize(varsayilanTarayici(*web));
  }
}
BENCHMARK(BM_WebYerelIPVeTarayici)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
