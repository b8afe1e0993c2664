// The WinHTTP transport through its seams: a proxy lookup that never answers cannot hold a dial
// past its context, a lookup that asks for credentials is repeated with automatic logon, and an
// event that cannot be made fails the set-up instead of a wait that returns early.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "baglanti/tasima_windows.h"
#include "ortak/hata_eslesme.h"
#include "temel/baglam.h"
#include "temel/is_parcacigi.h"
#include "temel/sinyal.h"

namespace yorvel::baglanti::test {
namespace {

// The system path of the proxy choice is taken only without proxy variables.
class VekilDegiskenleriYok {
 public:
  VekilDegiskenleriYok() {
    for (const wchar_t* ad : {L"HTTPS_PROXY", L"https_proxy"}) {
      wchar_t d[1024];
      const DWORD n = GetEnvironmentVariableW(ad, d, 1024);
      eski_.push_back({ad, n > 0 && n < 1024 ? std::optional<std::wstring>(d) : std::nullopt});
      SetEnvironmentVariableW(ad, nullptr);
    }
  }
  ~VekilDegiskenleriYok() {
    for (auto& [ad, d] : eski_) SetEnvironmentVariableW(ad, d ? d->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> eski_;
};

TEST(WinHttpTasima, CevapsizVekilAramasiIptalleHemenBiter) {
  VekilDegiskenleriYok ortam;
  auto basladi = Sinyal::Yeni();
  std::atomic<int> bitirilen{0};
  WinHttpDikisleri d;
  d.vekilAra = [&](const std::wstring&, bool, std::function<void(VekilCevabi)>) {
    basladi->Ver();  // and never answers
    return Beklenen<std::function<void()>>(std::function<void()>([&] { ++bitirilen; }));
  };
  auto tasima = WinHttpTasimasi(d);
  auto [b, iptal] = Baglam::Iptalli(Baglam::Arka());
  std::optional<Beklenen<BaglantiPtr>> sonuc;
  std::thread t([&, b = b] { sonuc.emplace(tasima->Bagla(b, "wss://127.0.0.1:1/vori/ws")); });
  basladi->Bekle();
  iptal();
  t.join();  // a dial that waited for the lookup would hang here
  ASSERT_TRUE(sonuc);
  ASSERT_HATALI(*sonuc);
  EXPECT_TRUE(sonuc->hata().Iceriyor(ErrIptal())) << sonuc->hata().Metin();
  EXPECT_EQ(bitirilen.load(), 1);
}

TEST(WinHttpTasima, KimlikIsteyenAramaOtomatikOturumlaTekrarlanir) {
  VekilDegiskenleriYok ortam;
  std::mutex kilit;
  std::vector<bool> sorular;
  WinHttpDikisleri d;
  d.vekilAra = [&](const std::wstring& url, bool oto, std::function<void(VekilCevabi)> bitti) {
    {
      std::lock_guard k(kilit);
      sorular.push_back(oto);
    }
    EXPECT_EQ(url, L"https://127.0.0.1:1/vori/ws");
    // From another thread, as WinHTTP answers; the second answer says DIRECT.
    // Started through AyrikBaslat: a bare detach of a thread that may already have ended is a race
    // in winpthreads that later corrupts other threads' records.
    std::function<void()> cevap = [bitti, oto] { bitti({oto ? 0u : static_cast<DWORD>(ERROR_WINHTTP_LOGIN_FAILURE), {}}); };
    EXPECT_TRUE(AyrikBaslat(cevap));
    return Beklenen<std::function<void()>>(std::function<void()>([] {}));
  };
  auto [b, birak] = Baglam::Sureli(Baglam::Arka(), kBaglanmaSuresi);
  auto c = WinHttpTasimasi(d)->Bagla(b, "wss://127.0.0.1:1/vori/ws");  // nothing listens on port 1
  birak();
  EXPECT_HATALI(c);
  std::lock_guard k(kilit);
  EXPECT_EQ(sorular, (std::vector<bool>{false, true}));
}

TEST(WinHttpTasima, OlusturulamayanOlayKurulumuBozar) {
  VekilDegiskenleriYok ortam;
  // The connection's five events, then the lookup's: each one failing in turn.
  for (int bozuk = 0; bozuk < 6; ++bozuk) {
    SCOPED_TRACE(bozuk);
    std::atomic<int> sayac{0};
    std::atomic<bool> arandi{false};
    WinHttpDikisleri d;
    d.olayYarat = [&]() -> HANDLE {
      if (sayac++ == bozuk) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      return CreateEventW(nullptr, TRUE, FALSE, nullptr);
    };
    d.vekilAra = [&](const std::wstring&, bool, std::function<void(VekilCevabi)> bitti) {
      arandi = true;
      bitti({});
      return Beklenen<std::function<void()>>(std::function<void()>([] {}));
    };
    auto [b, birak] = Baglam::Sureli(Baglam::Arka(), kBaglanmaSuresi);
    auto c = WinHttpTasimasi(d)->Bagla(b, "wss://127.0.0.1:1/vori/ws");
    birak();
    ASSERT_HATALI(c);
    EXPECT_FALSE(arandi.load()) << "a dial went on without its events";
  }
}

}  // namespace
}  // namespace yorvel::baglanti::test
