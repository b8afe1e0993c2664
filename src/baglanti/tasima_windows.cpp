// The transport on Windows: WinHTTP's WebSocket client, used asynchronously so that every wait
// can end with its context and Kapat can abort a pending read or write from any thread. Each
// operation is started under the connection's lock and completed by WinHTTP's callback, which
// only fills the operation's slot and raises its event; closing the handles is the one way to
// abort, and a waiter returns only when WinHTTP has let go of its buffer (the operation ended or
// its handle is closing). WinHTTP's functions are resolved at run time: the WebSocket ones exist
// from Windows 8 on, and the program must still start on Windows 7.
//
// The system proxy is looked up with WinHTTP's asynchronous resolver on one session kept for the
// process (its auto-detection answers are cached there between dials), and the dial waits for the
// answer together with its context: a slow discovery never outlives the dial's limit.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <exception>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "baglanti/parca.h"
#include "baglanti/tasima.h"
#include "baglanti/tasima_windows.h"
#include "baglanti/vekil.h"
#include "platform/islev_windows.h"
#include "platform/metin_windows.h"
#include "platform/ortam_windows.h"
#include "platform/tutamak_windows.h"
#include "protokol/url.h"

namespace yorvel::baglanti {
namespace {

using platform::Genis;

// The interval of the WebSocket's keep-alive frames on an idle connection (WinHTTP's least is 15 s).
constexpr DWORD kWsCanliTutmaMs = 30000;

struct WinHttp {
  decltype(&::WinHttpOpen) Open;
  decltype(&::WinHttpConnect) Connect;
  decltype(&::WinHttpOpenRequest) OpenRequest;
  decltype(&::WinHttpSetOption) SetOption;
  decltype(&::WinHttpSetStatusCallback) SetStatusCallback;
  decltype(&::WinHttpSetTimeouts) SetTimeouts;
  decltype(&::WinHttpSendRequest) SendRequest;
  decltype(&::WinHttpReceiveResponse) ReceiveResponse;
  decltype(&::WinHttpQueryHeaders) QueryHeaders;
  decltype(&::WinHttpSetCredentials) SetCredentials;
  decltype(&::WinHttpCloseHandle) CloseHandle;
  decltype(&::WinHttpGetIEProxyConfigForCurrentUser) GetIEProxyConfigForCurrentUser;
  decltype(&::WinHttpCreateProxyResolver) CreateProxyResolver;
  decltype(&::WinHttpGetProxyForUrlEx) GetProxyForUrlEx;
  decltype(&::WinHttpGetProxyResult) GetProxyResult;
  decltype(&::WinHttpFreeProxyResult) FreeProxyResult;
  decltype(&::WinHttpWebSocketCompleteUpgrade) WebSocketCompleteUpgrade;
  decltype(&::WinHttpWebSocketSend) WebSocketSend;
  decltype(&::WinHttpWebSocketReceive) WebSocketReceive;
};

template <class F>
Hata islevAl(F& hedef, const char* ad) {
  auto f = platform::SistemIslevi<F>(L"winhttp.dll", ad);
  if (!f) return f.hata();
  hedef = *f;
  return {};
}

Beklenen<WinHttp> winHttpYukle() {
  WinHttp w{};
  const Hata h[] = {
      islevAl(w.Open, "WinHttpOpen"),
      islevAl(w.Connect, "WinHttpConnect"),
      islevAl(w.OpenRequest, "WinHttpOpenRequest"),
      islevAl(w.SetOption, "WinHttpSetOption"),
      islevAl(w.SetStatusCallback, "WinHttpSetStatusCallback"),
      islevAl(w.SetTimeouts, "WinHttpSetTimeouts"),
      islevAl(w.SendRequest, "WinHttpSendRequest"),
      islevAl(w.ReceiveResponse, "WinHttpReceiveResponse"),
      islevAl(w.QueryHeaders, "WinHttpQueryHeaders"),
      islevAl(w.SetCredentials, "WinHttpSetCredentials"),
      islevAl(w.CloseHandle, "WinHttpCloseHandle"),
      islevAl(w.GetIEProxyConfigForCurrentUser, "WinHttpGetIEProxyConfigForCurrentUser"),
  };
  for (const Hata& e : h) {
    if (e) return Hata::Sar("baglanti: WinHTTP kullanılamıyor: ", e);
  }
  const Hata ws[] = {
      islevAl(w.WebSocketCompleteUpgrade, "WinHttpWebSocketCompleteUpgrade"),
      islevAl(w.WebSocketSend, "WinHttpWebSocketSend"),
      islevAl(w.WebSocketReceive, "WinHttpWebSocketReceive"),
      islevAl(w.CreateProxyResolver, "WinHttpCreateProxyResolver"),
      islevAl(w.GetProxyForUrlEx, "WinHttpGetProxyForUrlEx"),
      islevAl(w.GetProxyResult, "WinHttpGetProxyResult"),
      islevAl(w.FreeProxyResult, "WinHttpFreeProxyResult"),
  };
  for (const Hata& e : ws) {
    if (e) return Hata::Sar("baglanti: bu Windows sürümünde WebSocket desteği yok (Windows 8 ya da sonrası gerekir): ", e);
  }
  return w;
}

// Resolved once for the process; a failure stays the answer of every dial.
const Beklenen<WinHttp>& winHttp() {
  static const Beklenen<WinHttp> w = winHttpYukle();
  return w;
}

// "<ne>: <WinHTTP's text of kod> (kod)".
Hata winHttpHatasi(std::string_view ne, DWORD kod) {
  auto modul = platform::SistemKitapligi(L"winhttp.dll");
  return platform::SistemHatasi(ne, kod, modul ? *modul : nullptr);
}

// Runs `f`; an exception (only an allocation can throw here) becomes an error.
template <class F>
auto hataya(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    return Hata::Yeni(std::string("baglanti: ") + e.what());
  } catch (...) {
    return Hata::Yeni("baglanti: beklenmeyen hata");
  }
}

// One asynchronous operation: started by a caller, ended by the callback.
struct Islem {
  platform::Tutamak olay;
  DWORD hata = 0;
  DWORD bayt = 0;
  WINHTTP_WEB_SOCKET_BUFFER_TYPE tip = WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE;

  void Baslat() {
    hata = 0;
    bayt = 0;
    ResetEvent(olay.Al());
  }
  void Bitir(DWORD h, DWORD b = 0, WINHTTP_WEB_SOCKET_BUFFER_TYPE t = WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE) {
    hata = h;
    bayt = b;
    tip = t;
    SetEvent(olay.Al());  // publishes the fields to the waiter
  }
};

// What the callback reaches through the handles' context value. It must outlive every callback:
// the connection and each handle that carries it hold a share, and the last one frees it (a
// handle's share ends with its closing notice, WinHTTP's last callback for it).
struct Ortak {
  explicit Ortak(const std::function<HANDLE()>& olayYarat) {
    for (platform::Tutamak* t : {&kurulum.olay, &okuma.olay, &yazma.olay, &wsKapandi, &kirildi}) {
      *t = platform::Tutamak(olayYarat());
    }
  }
  // Whether every event exists: without one a wait would return while WinHTTP still works.
  bool Hazir() const { return kurulum.olay && okuma.olay && yazma.olay && wsKapandi && kirildi; }

  Islem kurulum, okuma, yazma;
  std::atomic<HINTERNET> ws{nullptr};
  std::atomic<DWORD> tlsHatasi{0};
  platform::Tutamak wsKapandi;
  platform::Tutamak kirildi;  // the connection was broken
  std::atomic<int> paylar{1};
  // The bytes of the pending write. WinHTTP reads them until the write completes or the handle has
  // closed, which can outlast an abandoned Yaz; so they live here, not in the caller's buffer.
  std::string yazilan;

  void Birak() {
    if (paylar.fetch_sub(1) == 1) delete this;
  }
};

void CALLBACK geriCagir(HINTERNET h, DWORD_PTR baglam, DWORD durum, LPVOID bilgi, DWORD) {
  auto* o = reinterpret_cast<Ortak*>(baglam);
  if (o == nullptr) return;  // the session and connect handles carry no context
  const bool ws = h == o->ws.load();
  switch (durum) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      o->kurulum.Bitir(NO_ERROR);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      if (ws) {
        const auto* s = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(bilgi);
        o->okuma.Bitir(NO_ERROR, s->dwBytesTransferred, s->eBufferType);
      }
      break;
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
      if (ws) o->yazma.Bitir(NO_ERROR);
      break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
      if (bilgi != nullptr) o->tlsHatasi = *static_cast<const DWORD*>(bilgi);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      if (ws) {
        const auto* r = static_cast<const WINHTTP_WEB_SOCKET_ASYNC_RESULT*>(bilgi);
        if (r->Operation == WINHTTP_WEB_SOCKET_SEND_OPERATION) {
          o->yazma.Bitir(r->AsyncResult.dwError);
        } else if (r->Operation == WINHTTP_WEB_SOCKET_RECEIVE_OPERATION) {
          o->okuma.Bitir(r->AsyncResult.dwError);
        }
      } else {
        o->kurulum.Bitir(static_cast<const WINHTTP_ASYNC_RESULT*>(bilgi)->dwError);
      }
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      if (ws) SetEvent(o->wsKapandi.Al());
      o->Birak();
      break;
    default:
      break;
  }
}

std::string ortamOku(const char* ad) { return platform::OrtamDegeri(Genis(ad).c_str()).value_or(""); }

std::string tlsHatasiMetni(DWORD bayraklar) {
  if (bayraklar & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return "sertifika bu host için değil";
  if (bayraklar & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) return "sertifika güvenilen bir kökten gelmiyor";
  if (bayraklar & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) return "sertifikanın süresi geçersiz";
  if (bayraklar & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "sertifika iptal edilmiş";
  if (bayraklar & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE) return "sertifika sunucu için değil";
  return "sertifika doğrulanamadı";
}

class WinBaglanti final : public Baglanti, public std::enable_shared_from_this<WinBaglanti> {
 public:
  WinBaglanti(const WinHttp& w, const WinHttpDikisleri& d)
      : w_(w), vekilAra_(d.vekilAra), olayYarat_(d.olayYarat), ortak_(new Ortak(olayYarat_)) {}
  WinBaglanti(const WinBaglanti&) = delete;
  WinBaglanti& operator=(const WinBaglanti&) = delete;

  ~WinBaglanti() override {
    kir();
    if (baglanti_) w_.CloseHandle(baglanti_);
    if (oturum_) w_.CloseHandle(oturum_);
    ortak_->Birak();
  }

  Hata Kur(const BaglamPtr& baglam, std::string_view adres);

  void OkumaSiniri(std::size_t bayt) override { sinir_ = bayt; }

  Beklenen<Cerceve> Oku(const BaglamPtr& baglam) override {
    auto c = hataya([&] {
      return MesajTopla(sinir_.load(), [&](char* hedef, std::size_t kapasite) { return parcaAl(baglam, hedef, kapasite); });
    });
    if (!c) {
      kir();
      return Hata::Sar("baglanti: okunamadı: ", c.hata());
    }
    return c;
  }

  Hata Yaz(const BaglamPtr& baglam, std::string_view veri) override {
    if (veri.size() > 0xFFFFFFFFu) return Hata::Yeni("baglanti: yazılamadı: mesaj çok büyük");
    Ortak& o = *ortak_;
    {
      std::lock_guard k(kilit_);
      if (bozuk_) return Hata::Yeni("baglanti: yazılamadı: bağlantı kapandı");
      // Only here, after the broken-check: a write cut short may still complete in the callback,
      // and by then the connection is broken, so no later write resets its slot.
      o.yazma.Baslat();
      // The one copy of the message on its way out: a cancelled or closed write returns at once,
      // while WinHTTP may still be reading these bytes (no later write reuses them: the
      // connection is broken by then).
      o.yazilan.assign(veri);
      const DWORD e = w_.WebSocketSend(ws_, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, o.yazilan.data(),
                                       static_cast<DWORD>(o.yazilan.size()));
      if (e != NO_ERROR) {
        kirKilitli();
        return winHttpHatasi("baglanti: yazılamadı", e);
      }
    }
    if (Hata h = bekle(baglam, o.yazma, o.kirildi.Al()); h) {
      kir();
      return Hata::Sar("baglanti: yazılamadı: ", h);
    }
    std::string().swap(o.yazilan);  // WinHTTP is done with it; a screenshot's bytes need not stay
    return {};
  }

  void Kapat() override { kir(); }

 private:
  Beklenen<Parca> parcaAl(const BaglamPtr& baglam, char* hedef, std::size_t kapasite) {
    Ortak& o = *ortak_;
    {
      std::lock_guard k(kilit_);
      if (bozuk_) return Hata::Yeni("bağlantı kapandı");
      o.okuma.Baslat();
      const DWORD e = w_.WebSocketReceive(ws_, hedef, static_cast<DWORD>(std::min<std::size_t>(kapasite, 1u << 24)),
                                          nullptr, nullptr);
      if (e != NO_ERROR) return winHttpHatasi("alınamadı", e);
    }
    if (Hata h = bekle(baglam, o.okuma, o.wsKapandi.Al(), true); h) return h;
    switch (o.okuma.tip) {
      case WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE:
        return Parca{CerceveTipi::Metin, o.okuma.bayt, true};
      case WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE:
        return Parca{CerceveTipi::Metin, o.okuma.bayt, false};
      case WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE:
        return Parca{CerceveTipi::Ikili, o.okuma.bayt, true};
      case WINHTTP_WEB_SOCKET_BINARY_FRAGMENT_BUFFER_TYPE:
        return Parca{CerceveTipi::Ikili, o.okuma.bayt, false};
      default:
        return Hata::Yeni("bağlantı kapandı");
    }
  }

  // Waits for `islem`, or for `baglam` to end (which breaks the connection), until `islem` ends or
  // `kapanis` is raised: the closing of the handle where a buffer of the caller's is at stake (a
  // read, `tampon`), or the breaking of the connection where none is.
  Hata bekle(const BaglamPtr& baglam, Islem& islem, HANDLE kapanis, bool tampon = false) {
    std::weak_ptr<WinBaglanti> zayif = weak_from_this();
    DWORD r;
    {
      auto abone = baglam->BitinceCagir([zayif] {
        if (auto b = zayif.lock()) b->kir();
      });
      HANDLE olaylar[] = {islem.olay.Al(), kapanis};
      r = WaitForMultipleObjects(2, olaylar, FALSE, INFINITE);
    }
    if (r == WAIT_FAILED) {
      const DWORD no = GetLastError();
      kir();
      // WinHTTP may still be writing into the caller's buffer, and nothing can tell when it stops:
      // returning would hand the buffer back to be freed. Ending the process is the safe way out.
      if (tampon) std::abort();
      return platform::SistemHatasi("beklenemedi", no);
    }
    const bool bitti = WaitForSingleObject(islem.olay.Al(), 0) == WAIT_OBJECT_0;
    if (baglam->Bitti()) return baglam->Neden();
    if (!bitti || islem.hata == ERROR_WINHTTP_OPERATION_CANCELLED) return Hata::Yeni("bağlantı kapandı");
    if (islem.hata == ERROR_WINHTTP_SECURE_FAILURE) {
      return Hata::Yeni("TLS kurulamadı: " + tlsHatasiMetni(ortak_->tlsHatasi.load()));
    }
    if (islem.hata != NO_ERROR) return winHttpHatasi("WinHTTP", islem.hata);
    return {};
  }

  Hata kurulumAdimi(const BaglamPtr& baglam, const char* ne, bool baslatildi) {
    if (!baslatildi) return winHttpHatasi(std::string("baglanti: ") + ne, GetLastError());
    // No buffer of ours is at stake while dialling: a broken connection ends the wait at once, also
    // where WinHTTP is slow to let go of a closed request.
    if (Hata h = bekle(baglam, ortak_->kurulum, ortak_->kirildi.Al()); h) {
      return Hata::Sar(std::string("baglanti: ") + ne + ": ", h);
    }
    return {};
  }

  Beklenen<VekilSecimi> vekilSec(const BaglamPtr& baglam, const std::string& host, const std::string& port,
                                 const std::string& url);
  Beklenen<VekilSecimi> sistemVekili(const BaglamPtr& baglam, const std::string& url);
  Beklenen<VekilCevabi> vekilBekle(const BaglamPtr& baglam, const std::wstring& url, bool otomatikOturum);

  void kir() {
    std::lock_guard k(kilit_);
    kirKilitli();
  }
  void kirKilitli() {
    bozuk_ = true;
    SetEvent(ortak_->kirildi.Al());
    if (ws_) w_.CloseHandle(std::exchange(ws_, nullptr));
    if (istek_) w_.CloseHandle(std::exchange(istek_, nullptr));
  }

  const WinHttp& w_;
  const VekilAramasi vekilAra_;
  const std::function<HANDLE()> olayYarat_;
  Ortak* ortak_;  // shared with the callback (see Ortak)
  std::atomic<std::size_t> sinir_{kEnBuyukMesaj};
  std::mutex kilit_;
  HINTERNET oturum_ = nullptr;   // kilit_ (set once during Kur)
  HINTERNET baglanti_ = nullptr;  // kilit_ (set once during Kur)
  HINTERNET istek_ = nullptr;     // kilit_
  HINTERNET ws_ = nullptr;        // kilit_
  bool bozuk_ = false;  // kilit_
  std::optional<Vekil> vekil_;
};

Hata WinBaglanti::Kur(const BaglamPtr& baglam, std::string_view adres) {
  auto url = protokol::UrlCoz(adres);
  if (!url) return Hata::Sar("baglanti: relay adresi çözümlenemedi: ", url.hata());
  if (url->sema != "wss") return Hata::Yeni("baglanti: yalnız wss:// adresleri desteklenir");
  if (url->host.empty()) return Hata::Yeni("baglanti: relay adresi host içermiyor");
  const std::string port = url->port.empty() ? "443" : url->port;
  const unsigned long portNo = std::strtoul(port.c_str(), nullptr, 10);
  if (portNo == 0 || portNo > 65535) return Hata::Yeni("baglanti: relay adresinin portu geçersiz: " + port);
  std::string hedef = url->yol.empty() ? "/" : url->yol;
  if (!url->sorgu.empty()) hedef += "?" + url->sorgu;
  const std::string hostAdi = url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;

  if (!ortak_->Hazir()) return platform::SistemHatasi("baglanti: bağlantının olayları oluşturulamadı", GetLastError());
  // The proxy belongs to the session: a per-request proxy is not honoured everywhere.
  auto vekil = vekilSec(baglam, url->host, port, "https://" + hostAdi + ":" + port + hedef);
  if (!vekil) return vekil.hata();
  {
    std::lock_guard k(kilit_);
    oturum_ = vekil->ad.empty()
                  ? w_.Open(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                            WINHTTP_FLAG_ASYNC)
                  : w_.Open(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, vekil->ad.c_str(),
                            vekil->muaf.empty() ? WINHTTP_NO_PROXY_BYPASS : vekil->muaf.c_str(), WINHTTP_FLAG_ASYNC);
    if (!oturum_) return winHttpHatasi("baglanti: WinHTTP oturumu açılamadı", GetLastError());
    const DWORD bildirimler = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES |
                              WINHTTP_CALLBACK_FLAG_SECURE_FAILURE;
    if (w_.SetStatusCallback(oturum_, geriCagir, bildirimler, 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      return winHttpHatasi("baglanti: WinHTTP geri çağrısı kurulamadı", GetLastError());
    }
    // TLS 1.2 and later; systems that know no TLS 1.3 flag get 1.2 alone.
    DWORD protokoller = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000u /* TLS 1.3 */;
    if (!w_.SetOption(oturum_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protokoller, sizeof protokoller)) {
      protokoller = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
      (void)w_.SetOption(oturum_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protokoller, sizeof protokoller);
    }
    // WinHTTP owns the socket, so TCP keepalive cannot be set; the WebSocket's own keep-alive
    // frames make a dead path fail the pending read instead. Set, not left to the default, so that
    // the time to notice is ours; a system that refuses the option keeps its default.
    DWORD canliTut = kWsCanliTutmaMs;
    (void)w_.SetOption(oturum_, WINHTTP_OPTION_WEB_SOCKET_KEEPALIVE_INTERVAL, &canliTut, sizeof canliTut);
    baglanti_ = w_.Connect(oturum_, Genis(url->host).c_str(), static_cast<INTERNET_PORT>(portNo), 0);
    if (!baglanti_) return winHttpHatasi("baglanti: bağlanılamadı", GetLastError());
    istek_ = w_.OpenRequest(baglanti_, L"GET", Genis(hedef).c_str(), nullptr, WINHTTP_NO_REFERER,
                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!istek_) return winHttpHatasi("baglanti: istek açılamadı", GetLastError());
    DWORD_PTR deger = reinterpret_cast<DWORD_PTR>(ortak_);
    DWORD ozellik = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    if (!w_.SetOption(istek_, WINHTTP_OPTION_CONTEXT_VALUE, &deger, sizeof deger)) {
      return winHttpHatasi("baglanti: WebSocket isteği hazırlanamadı", GetLastError());
    }
    ++ortak_->paylar;  // the request's share, until its closing notice
    if (!w_.SetOption(istek_, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0)) {
      return winHttpHatasi("baglanti: WebSocket isteği hazırlanamadı", GetLastError());
    }
    (void)w_.SetOption(istek_, WINHTTP_OPTION_DISABLE_FEATURE, &ozellik, sizeof ozellik);
    // The credentials of the proxy address go with the first CONNECT, as Basic.
    if (vekil_ && !vekil_->yetki.empty() &&
        !w_.SetCredentials(istek_, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                           Genis(vekil_->kullanici).c_str(), Genis(vekil_->parola).c_str(), nullptr)) {
      return winHttpHatasi("baglanti: vekil kimliği verilemedi", GetLastError());
    }
  }

  const DWORD_PTR deger = reinterpret_cast<DWORD_PTR>(ortak_);
  for (int deneme = 0;; ++deneme) {
    BOOL tamam;
    {
      std::lock_guard k(kilit_);
      if (bozuk_) return Hata::Sar("baglanti: bağlanılamadı: ", baglam->Bitti() ? baglam->Neden() : Hata::Yeni("kapatıldı"));
      ortak_->kurulum.Baslat();
      tamam = w_.SendRequest(istek_, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, deger);
    }
    if (Hata h = kurulumAdimi(baglam, "bağlanılamadı", tamam); h) return h;
    {
      std::lock_guard k(kilit_);
      if (bozuk_) return Hata::Sar("baglanti: bağlanılamadı: ", baglam->Bitti() ? baglam->Neden() : Hata::Yeni("kapatıldı"));
      ortak_->kurulum.Baslat();
      tamam = w_.ReceiveResponse(istek_, nullptr);
    }
    if (Hata h = kurulumAdimi(baglam, "WebSocket kurulamadı", tamam); h) return h;

    DWORD kod = 0, boy = sizeof kod;
    {
      std::lock_guard k(kilit_);
      if (bozuk_ || !w_.QueryHeaders(istek_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                     &kod, &boy, WINHTTP_NO_HEADER_INDEX)) {
        return Hata::Yeni("baglanti: WebSocket kurulamadı: cevap okunamadı");
      }
      // A proxy that asks for credentials gets those of its address, once, as Basic.
      if (kod == HTTP_STATUS_PROXY_AUTH_REQ && deneme == 0 && vekil_ && !vekil_->yetki.empty()) {
        if (!w_.SetCredentials(istek_, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                               Genis(vekil_->kullanici).c_str(), Genis(vekil_->parola).c_str(), nullptr)) {
          return winHttpHatasi("baglanti: vekil kimliği verilemedi", GetLastError());
        }
        continue;
      }
      if (kod == HTTP_STATUS_PROXY_AUTH_REQ) {
        return Hata::Yeni("baglanti: vekil sunucu tüneli reddetti: 407 Proxy Authentication Required");
      }
      if (kod != HTTP_STATUS_SWITCH_PROTOCOLS) {
        return Hata::Yeni("baglanti: WebSocket kurulamadı: beklenmeyen cevap " + std::to_string(kod));
      }
      ortak_->ws = nullptr;
      HINTERNET ws = w_.WebSocketCompleteUpgrade(istek_, deger);
      if (!ws) return winHttpHatasi("baglanti: WebSocket kurulamadı", GetLastError());
      ortak_->ws = ws;
      ws_ = ws;
      ++ortak_->paylar;  // the WebSocket handle's share
      // The request handle has done its part; the WebSocket handle lives on without it.
      w_.CloseHandle(std::exchange(istek_, nullptr));
    }
    return {};
  }
}

Beklenen<VekilSecimi> WinBaglanti::vekilSec(const BaglamPtr& baglam, const std::string& host,
                                            const std::string& port, const std::string& url) {
  const bool ortamda = !ortamOku("HTTPS_PROXY").empty() || !ortamOku("https_proxy").empty();
  if (!ortamda) return sistemVekili(baglam, url);
  auto v = VekilSec(host, port, ortamOku);
  if (!v) return v.hata();
  VekilSecimi secim;
  if (!*v) return secim;
  vekil_ = **v;
  secim.ad = Genis((vekil_->host.find(':') != std::string::npos ? "[" + vekil_->host + "]" : vekil_->host) + ":" +
                   vekil_->port);
  return secim;
}

// Where no proxy variable is set, a Windows user's proxy lives in the Internet settings. The lookup
// asks without automatic logon first (so that the system's auto-proxy cache serves it) and with it
// only when the script's server asked for credentials.
Beklenen<VekilSecimi> WinBaglanti::sistemVekili(const BaglamPtr& baglam, const std::string& url) {
  const std::wstring u = Genis(url);
  auto c = vekilBekle(baglam, u, false);
  if (c && c->hata == ERROR_WINHTTP_LOGIN_FAILURE) c = vekilBekle(baglam, u, true);
  if (!c) return c.hata();
  return c->secim;
}

// Starts the lookup and waits for its answer or for the context, whichever comes first.
Beklenen<VekilCevabi> WinBaglanti::vekilBekle(const BaglamPtr& baglam, const std::wstring& url, bool otomatikOturum) {
  struct Bekleyen {
    platform::Tutamak olay;
    std::mutex kilit;
    std::optional<VekilCevabi> cevap;
  };
  auto b = std::make_shared<Bekleyen>();
  b->olay = platform::Tutamak(olayYarat_());
  if (!b->olay) return platform::SistemHatasi("baglanti: vekil aranamadı", GetLastError());
  auto bitir = vekilAra_(url, otomatikOturum, [b](VekilCevabi c) {
    {
      std::lock_guard k(b->kilit);
      b->cevap = std::move(c);
    }
    SetEvent(b->olay.Al());
  });
  if (!bitir) return Hata::Sar("baglanti: vekil aranamadı: ", bitir.hata());
  struct Bitir {
    std::function<void()>& f;
    ~Bitir() {
      if (f) f();
    }
  } bitirici{*bitir};
  DWORD r;
  {
    auto abone = baglam->BitinceCagir([b] { SetEvent(b->olay.Al()); });
    r = WaitForSingleObject(b->olay.Al(), INFINITE);
  }
  if (r == WAIT_FAILED) return platform::SistemHatasi("baglanti: vekil beklenemedi", GetLastError());
  if (baglam->Bitti()) return Hata::Sar("baglanti: bağlanılamadı: ", baglam->Neden());
  std::lock_guard k(b->kilit);
  if (!b->cevap) return Hata::Yeni("baglanti: vekil aranamadı: cevap yok");
  return *b->cevap;
}

// One lookup with WinHTTP's resolver. Shared by the caller (until it ends the lookup) and the
// resolver handle (until its closing notice, WinHTTP's last callback for it).
struct VekilAramasiDurumu {
  const WinHttp* w = nullptr;
  VekilSecimi yedek;  // the answer when the script gives none: the named proxy, if one is set
  std::mutex kilit;
  HINTERNET cozucu = nullptr;           // kilit; null once closed
  std::function<void(VekilCevabi)> bitti;  // kilit; empty once called or no longer wanted
  std::atomic<int> paylar{1};

  void Birak() {
    if (paylar.fetch_sub(1) == 1) delete this;
  }
  // Closes the resolver (which ends a pending lookup) and hands `cevap`, if any, to the waiter.
  void Bitir(std::optional<VekilCevabi> cevap) {
    std::function<void(VekilCevabi)> f;
    {
      std::lock_guard k(kilit);
      f = std::move(bitti);
      bitti = nullptr;
      if (cozucu) w->CloseHandle(std::exchange(cozucu, nullptr));
    }
    if (f && cevap) f(std::move(*cevap));
  }
};

VekilSecimi vekilSonucu(const WINHTTP_PROXY_RESULT& r) {
  VekilSecimi s;  // the first entry decides; DIRECT leaves no proxy
  if (r.cEntries == 0 || !r.pEntries[0].fProxy || r.pEntries[0].pwszProxy == nullptr) return s;
  const std::wstring host = r.pEntries[0].pwszProxy;
  s.ad = host.find(L':') != std::wstring::npos && host.front() != L'[' ? L"[" + host + L"]" : host;
  if (r.pEntries[0].ProxyPort != 0) s.ad += L":" + std::to_wstring(r.pEntries[0].ProxyPort);
  return s;
}

void CALLBACK vekilGeriCagir(HINTERNET h, DWORD_PTR baglam, DWORD durum, LPVOID bilgi, DWORD) {
  auto* a = reinterpret_cast<VekilAramasiDurumu*>(baglam);
  if (a == nullptr) return;
  switch (durum) {
    case WINHTTP_CALLBACK_STATUS_GETPROXYFORURL_COMPLETE: {
      WINHTTP_PROXY_RESULT r{};
      const DWORD e = a->w->GetProxyResult(h, &r);
      VekilCevabi c{e, e == NO_ERROR ? vekilSonucu(r) : a->yedek};
      if (e == NO_ERROR) a->w->FreeProxyResult(&r);
      a->Bitir(std::move(c));
      break;
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      a->Bitir(VekilCevabi{static_cast<const WINHTTP_ASYNC_RESULT*>(bilgi)->dwError, a->yedek});
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      a->Birak();
      break;
    default:
      break;
  }
}

// The session of every lookup, kept for the process: WinHTTP keeps what auto-detection found with
// it. A failure stays the answer.
const Beklenen<HINTERNET>& vekilOturumu(const WinHttp& w) {
  static const Beklenen<HINTERNET> s = [&w]() -> Beklenen<HINTERNET> {
    HINTERNET o = w.Open(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                         WINHTTP_FLAG_ASYNC);
    if (o == nullptr) return winHttpHatasi("baglanti: vekil oturumu açılamadı", GetLastError());
    const DWORD bildirimler = WINHTTP_CALLBACK_FLAG_REQUEST_ERROR | WINHTTP_CALLBACK_FLAG_GETPROXYFORURL_COMPLETE |
                              WINHTTP_CALLBACK_FLAG_HANDLES;
    if (w.SetStatusCallback(o, vekilGeriCagir, bildirimler, 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      Hata h = winHttpHatasi("baglanti: vekil oturumu açılamadı", GetLastError());
      w.CloseHandle(o);
      return h;
    }
    // Bounds the fetching of a script; discovery itself is bounded by the dial's context.
    w.SetTimeouts(o, 5000, 5000, 5000, 5000);
    return o;
  }();
  return s;
}

// The system's lookup: the user's settings, and for a script WinHTTP's resolver. Where no script
// is set, or the resolver cannot be had, the named proxy (if any) answers at once.
Beklenen<std::function<void()>> sistemVekilAra(const WinHttp& w, const std::wstring& url, bool otomatikOturum,
                                               std::function<void(VekilCevabi)> bitti) {
  const auto hic = [] {};
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ayar{};
  if (!w.GetIEProxyConfigForCurrentUser(&ayar)) {  // no settings: direct
    bitti({});
    return std::function<void()>(hic);
  }
  const auto al = [](LPWSTR& p) {
    std::wstring s = p ? p : L"";
    if (p) GlobalFree(p);
    p = nullptr;
    return s;
  };
  const std::wstring betik = al(ayar.lpszAutoConfigUrl);
  VekilSecimi adli{al(ayar.lpszProxy), al(ayar.lpszProxyBypass)};
  const auto oturum = vekilOturumu(w);
  if ((!ayar.fAutoDetect && betik.empty()) || !oturum) {
    bitti({0, std::move(adli)});
    return std::function<void()>(hic);
  }

  HINTERNET cozucu = nullptr;
  if (DWORD e = w.CreateProxyResolver(*oturum, &cozucu); e != NO_ERROR) {
    bitti({e, std::move(adli)});  // a script that cannot be had leaves the named proxy, as a browser does
    return std::function<void()>(hic);
  }
  auto* a = new VekilAramasiDurumu;
  a->w = &w;
  a->yedek = std::move(adli);
  a->bitti = std::move(bitti);
  a->cozucu = cozucu;
  DWORD_PTR deger = reinterpret_cast<DWORD_PTR>(a);
  // The resolver's share, ended by its closing notice; where the context value cannot be set that
  // notice cannot find the lookup, which then stays allocated rather than being freed too early.
  ++a->paylar;
  (void)w.SetOption(cozucu, WINHTTP_OPTION_CONTEXT_VALUE, &deger, sizeof deger);

  WINHTTP_AUTOPROXY_OPTIONS secenek{};
  secenek.dwFlags = betik.empty() ? WINHTTP_AUTOPROXY_AUTO_DETECT : WINHTTP_AUTOPROXY_CONFIG_URL;
  secenek.dwAutoDetectFlags = betik.empty() ? (WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A) : 0;
  secenek.lpszAutoConfigUrl = betik.empty() ? nullptr : betik.c_str();
  secenek.fAutoLogonIfChallenged = otomatikOturum ? TRUE : FALSE;
  // The answer may come, and close the resolver, before this returns; WinHTTP keeps the handle
  // alive for its own call.
  const DWORD e = w.GetProxyForUrlEx(cozucu, url.c_str(), &secenek, deger);
  if (e != ERROR_IO_PENDING) a->Bitir(VekilCevabi{e == NO_ERROR ? ERROR_INVALID_STATE : e, a->yedek});
  return std::function<void()>([a] {
    a->Bitir(std::nullopt);
    a->Birak();
  });
}

class WinHttpTasima final : public Tasima {
 public:
  explicit WinHttpTasima(WinHttpDikisleri d) : d_(std::move(d)) {}

  Beklenen<BaglantiPtr> Bagla(const BaglamPtr& baglam, std::string_view url) override {
    const auto& w = winHttp();
    if (!w) return w.hata();
    if (baglam->Bitti()) return Hata::Sar("baglanti: bağlanılamadı: ", baglam->Neden());
    return hataya([&]() -> Beklenen<BaglantiPtr> {
      WinHttpDikisleri d = d_;
      if (!d.olayYarat) d.olayYarat = [] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); };
      if (!d.vekilAra) {
        d.vekilAra = [&w = *w](const std::wstring& u, bool oto, std::function<void(VekilCevabi)> bitti) {
          return sistemVekilAra(w, u, oto, std::move(bitti));
        };
      }
      auto b = std::make_shared<WinBaglanti>(*w, d);
      if (Hata h = b->Kur(baglam, url); h) return h;
      return BaglantiPtr(b);
    });
  }

 private:
  const WinHttpDikisleri d_;
};

}  // namespace

std::shared_ptr<Tasima> WinHttpTasimasi(WinHttpDikisleri dikisler) {
  return std::make_shared<WinHttpTasima>(std::move(dikisler));
}

std::shared_ptr<Tasima> YerelTasima() { return WinHttpTasimasi({}); }

}  // namespace yorvel::baglanti
