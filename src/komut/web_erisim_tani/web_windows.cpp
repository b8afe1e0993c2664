// TLS of "web_erisim_tani" on Windows: Schannel through SSPI (secur32.dll, looked up on first use)
// over the platform's socket, with the system's certificate check switched off during the
// handshake; the chain is examined afterwards with CertGetCertificateChain and the SSL policy
// (crypt32.dll, looked up on first use). The default browser comes from the https association.
#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>  // the SECURITY_FLAG_IGNORE_* checks of the SSL policy only
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "komut/ip.h"
#include "komut/web_erisim_tani/web_platform.h"
#include "komut/web_erisim_tani/web_windows.h"
#include "platform/islev_windows.h"
#include "platform/kayit_defteri_windows.h"
#include "platform/metin_windows.h"

namespace yorvel::komut {
namespace {

// ---- crypt32 ----

struct Crypt32 {
  // Each pointer is filled by crypt32() from crypt32.dll; callers get this table only when all
  // seven were found, so no member is ever called while unset.
  decltype(&CertGetCertificateChain) zincirAl;
  decltype(&CertVerifyCertificateChainPolicy) politikaDenetle;
  decltype(&CertFreeCertificateChain) zincirBirak;
  decltype(&CertFreeCertificateContext) sertifikaBirak;
  decltype(&CertOpenStore) depoAc;
  decltype(&CertCloseStore) depoKapat;
  decltype(&CertAddEncodedCertificateToStore) sertifikaEkle;
};

// Resolves the seven functions once, on the first call (a function-local static). If any one
// lookup fails the whole table becomes nullopt, and this and every later call return nullptr,
// which makes incele and wtWebSertifika return without a chain check.
const Crypt32* crypt32() {
  static const std::optional<Crypt32> islevler = []() -> std::optional<Crypt32> {
    Crypt32 c{};
    bool tamam = true;
    // Deduces the function-pointer type from the field it fills; every lookup is still attempted
    // after a failure, and tamam stays false once any one has failed.
    auto al = [&tamam](auto& hedef, const char* ad) {
      auto f = platform::SistemIslevi<std::remove_reference_t<decltype(hedef)>>(L"crypt32.dll", ad);
      if (f) hedef = *f;
      tamam = tamam && f.Tamam();
    };
    al(c.zincirAl, "CertGetCertificateChain");
    al(c.politikaDenetle, "CertVerifyCertificateChainPolicy");
    al(c.zincirBirak, "CertFreeCertificateChain");
    al(c.sertifikaBirak, "CertFreeCertificateContext");
    al(c.depoAc, "CertOpenStore");
    al(c.depoKapat, "CertCloseStore");
    al(c.sertifikaEkle, "CertAddEncodedCertificateToStore");
    if (!tamam) return std::nullopt;
    return c;
  }();
  return islevler ? &*islevler : nullptr;
}

// 116,444,736,000,000,000 is the number of 100-ns ticks from 1601-01-01 to 1970-01-01
// (11,644,473,600 s), so a FILETIME of exactly that value maps to the Unix epoch and 10,000,000
// more ticks map to one second after it.
DuvarSaati::time_point duvarZamani(const FILETIME& ft) {
  // 100-ns ticks since 1601-01-01.
  const std::uint64_t t = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  const auto ns = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(
      static_cast<std::int64_t>(t) - 116'444'736'000'000'000LL);
  return DuvarSaati::time_point(std::chrono::duration_cast<DuvarSaati::duration>(ns));
}

// The inverse of duvarZamani: the epoch offset is added back and the 64-bit count is split into
// the low and high 32-bit halves of FILETIME, low half first.
FILETIME dosyaZamani(DuvarSaati::time_point t) {
  const auto tik = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
                       t.time_since_epoch()).count() + 116'444'736'000'000'000LL;
  const auto u = static_cast<std::uint64_t>(tik);
  return {static_cast<DWORD>(u & 0xffffffffu), static_cast<DWORD>(u >> 32)};
}

// The SSL policy for `ad` over a chain; `yoksay` are the checks (SECURITY_FLAG_IGNORE_*) left out.
DWORD politikaHatasi(const Crypt32& c, PCCERT_CHAIN_CONTEXT zincir, const std::wstring& ad, DWORD yoksay) {
  // The server-side SSL policy matches the chain's leaf against pwszServerName; fdwChecks carries
  // the checks to skip, so 0 applies all of them.
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = yoksay;
  ssl.pwszServerName = const_cast<wchar_t*>(ad.c_str());
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS durum{};
  durum.cbSize = sizeof durum;
  // The result is 0 when the policy passes and its error code otherwise; a failed call returns all
  // bits set, which is also nonzero, so callers read it as a failure.
  if (!c.politikaDenetle(CERT_CHAIN_POLICY_SSL, zincir, &para, &durum)) return static_cast<DWORD>(-1);
  return durum.dwError;
}

// The leaf with the store of the certificates the server sent.
SertifikaDurumu incele(PCCERT_CONTEXT yaprak, HCERTSTORE gelenler, const std::string& host,
                       DuvarSaati::time_point simdi) {
  // The expiry is read before crypt32 is checked, so a missing crypt32.dll still reports yaprakVar
  // and bitis, with gecerli and adEslesir left false.
  SertifikaDurumu d;
  const Crypt32* c = crypt32();
  if (yaprak == nullptr) return d;
  d.yaprakVar = true;
  d.bitis = duvarZamani(yaprak->pCertInfo->NotAfter);
  if (c == nullptr) return d;
  // One required usage combined with USAGE_MATCH_TYPE_AND: the chain only counts if it allows
  // server authentication.
  LPSTR sunucuKullanimi = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = &sunucuKullanimi;
  FILETIME an = dosyaZamani(simdi);
  PCCERT_CHAIN_CONTEXT zincir = nullptr;
  // The default chain engine builds the chain at the service's clock, not the system's, with the
  // certificates the server sent as extra store for intermediates; if no chain can be built both
  // verdicts stay false.
  if (!c->zincirAl(nullptr, yaprak, &an, gelenler, &para, 0, nullptr, &zincir) || zincir == nullptr) return d;
  const std::wstring ad = platform::Genis(sertifikaAdi(host));
  // The chain's own trust errors are looked at too: not every policy provider reports an
  // incomplete chain.
  d.gecerli = zincir->TrustStatus.dwErrorStatus == CERT_TRUST_NO_ERROR && politikaHatasi(*c, zincir, ad, 0) == 0;
  // Only the name: every other check of the policy left out.
  constexpr DWORD kAdDisinda = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                               SECURITY_FLAG_IGNORE_WRONG_USAGE | SECURITY_FLAG_IGNORE_REVOCATION;
  // The name is checked by the same policy run with every other check skipped, so an untrusted
  // chain with the right name gives gecerli false but adEslesir true.
  d.adEslesir = politikaHatasi(*c, zincir, ad, kAdDisinda) == 0;
  c->zincirBirak(zincir);
  return d;
}

// ---- SSPI ----

PSecurityFunctionTableW sspi() {
  // Resolved once; nullptr when secur32.dll or its entry point cannot be found. ElSikis tests for
  // that before any handle is acquired.
  static const PSecurityFunctionTableW tablo = []() -> PSecurityFunctionTableW {
    auto f = platform::SistemIslevi<INIT_SECURITY_INTERFACE_W>(L"secur32.dll", "InitSecurityInterfaceW");
    return f ? (*f)() : nullptr;
  }();
  return tablo;
}

// The status is printed as an unsigned decimal, so a negative SECURITY_STATUS such as 0x80090308
// appears as 2148074248.
Hata sspiHatasi(std::string_view ne, SECURITY_STATUS s) {
  return Hata::Yeni("komut: " + std::string(ne) + ": SSPI durum kodu " +
                    std::to_string(static_cast<std::uint32_t>(s)));
}

// gelen_ collects ciphertext from the socket and is shared by the handshake and by Oku, so bytes
// that arrive with the last handshake flight become the first record Oku decrypts; acik_ holds
// plaintext not yet handed out.
class WindowsTls final : public TlsBaglantisi {
 public:
  explicit WindowsTls(platform::Soket soket) : soket_(std::move(soket)) {}
  // Only handles that were actually acquired are released, which the two flags record.
  ~WindowsTls() override {
    if (baglamVar_) sspi()->DeleteSecurityContext(&baglam_);
    if (kimlikVar_) sspi()->FreeCredentialsHandle(&kimlik_);
  }

  Hata ElSikis(const BaglamPtr& baglam, const std::string& sunucuAdi, platform::SonTarih son) override {
    const auto s = sspi();
    if (s == nullptr) return Hata::Yeni("komut: secur32.dll kullanılamıyor");
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // Schannel is told not to validate the server's certificate and not to offer a client
    // certificate by itself.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp son0;
    const SECURITY_STATUS r = s->AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                                            SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                                            &kimlik_, &son0);
    if (r != SEC_E_OK) return sspiHatasi("TLS kimliği alınamadı", r);
    kimlikVar_ = true;
    // An address is never sent as a server name.
    ad_ = IPCoz(sunucuAdi) ? std::wstring() : platform::Genis(sunucuAdi);
    return elSikis(baglam, son);
  }

  SertifikaDurumu Sertifika(const std::string& host, DuvarSaati::time_point simdi) override {
    PCCERT_CONTEXT yaprak = nullptr;
    if (!baglamVar_ ||
        sspi()->QueryContextAttributesW(&baglam_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &yaprak) != SEC_E_OK) {
      return {};
    }
    // The leaf's hCertStore carries the certificates the server sent; the leaf context returned by
    // the query is released here after the check.
    const SertifikaDurumu d = incele(yaprak, yaprak != nullptr ? yaprak->hCertStore : nullptr, host, simdi);
    if (yaprak != nullptr && crypt32() != nullptr) crypt32()->sertifikaBirak(yaprak);
    return d;
  }

  Hata Yaz(const BaglamPtr& baglam, std::string_view veri, platform::SonTarih son) override {
    SecPkgContext_StreamSizes boy{};
    const SECURITY_STATUS q = sspi()->QueryContextAttributesW(&baglam_, SECPKG_ATTR_STREAM_SIZES, &boy);
    if (q != SEC_E_OK) return sspiHatasi("TLS boyutları okunamadı", q);
    while (!veri.empty()) {
      // Data is cut into pieces of at most cbMaximumMessage: with a maximum of 16384, 40000 bytes
      // go out as records of 16384, 16384 and 7232 bytes.
      const std::size_t n = std::min<std::size_t>(veri.size(), boy.cbMaximumMessage);
      std::vector<std::uint8_t> paket(boy.cbHeader + n + boy.cbTrailer);
      std::memcpy(paket.data() + boy.cbHeader, veri.data(), n);
      SecBuffer b[4] = {{boy.cbHeader, SECBUFFER_STREAM_HEADER, paket.data()},
                        {static_cast<unsigned long>(n), SECBUFFER_DATA, paket.data() + boy.cbHeader},
                        {boy.cbTrailer, SECBUFFER_STREAM_TRAILER, paket.data() + boy.cbHeader + n},
                        {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc d{SECBUFFER_VERSION, 4, b};
      const SECURITY_STATUS r = sspi()->EncryptMessage(&baglam_, 0, &d, 0);
      if (r != SEC_E_OK) return sspiHatasi("TLS şifrelenemedi", r);
      // EncryptMessage works in place and may shrink the three buffer sizes (a trailer can be
      // shorter than cbTrailer), so the bytes sent are the updated sum, not the allocated size.
      const std::size_t toplam = b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer;
      if (Hata h = platform::SoketYaz(baglam, soket_, std::span(paket).first(toplam), son)) return h;
      veri.remove_prefix(n);
    }
    return {};
  }

  Beklenen<std::size_t> Oku(const BaglamPtr& baglam, std::span<std::uint8_t> tampon, platform::SonTarih son) override {
    // Loops until plaintext is available: decrypts what is in gelen_, and reads from the socket
    // only when that is empty or holds an incomplete record.
    while (acik_.empty()) {
      if (bitti_) return std::size_t{0};
      if (!gelen_.empty()) {
        SecBuffer b[4] = {{static_cast<unsigned long>(gelen_.size()), SECBUFFER_DATA, gelen_.data()},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc d{SECBUFFER_VERSION, 4, b};
        const SECURITY_STATUS r = sspi()->DecryptMessage(&baglam_, &d, 0, nullptr);
        // The peer's close alert ends the stream; the next pass returns 0.
        if (r == SEC_I_CONTEXT_EXPIRED) {
          bitti_ = true;
          continue;
        }
        if (r == SEC_E_OK || r == SEC_I_RENEGOTIATE) {
          std::vector<std::uint8_t> artan;
          for (const auto& x : b) {
            const auto* p = static_cast<const std::uint8_t*>(x.pvBuffer);
            // The DATA and EXTRA buffers point into gelen_ itself, so both are copied out before
            // gelen_ is replaced by the leftover bytes of the next record.
            if (x.BufferType == SECBUFFER_DATA) acik_.insert(acik_.end(), p, p + x.cbBuffer);
            if (x.BufferType == SECBUFFER_EXTRA) artan.assign(p, p + x.cbBuffer);
          }
          gelen_ = std::move(artan);
          // A message after the handshake (TLS 1.3 tickets) goes back to the handshake.
          if (r == SEC_I_RENEGOTIATE) {
            // The handshake continues with whatever is left in gelen_.
            if (Hata h = elSikis(baglam, son)) return h;
          }
          continue;
        }
        if (r != SEC_E_INCOMPLETE_MESSAGE) return sspiHatasi("TLS çözülemedi", r);
      }
      auto n = oku(baglam, son);
      if (!n) return n.hata();
      // The peer closed the connection; the next pass returns 0, even if gelen_ still holds part
      // of a record.
      if (*n == 0) bitti_ = true;
    }
    // At most tampon.size() bytes are handed out and the rest stays for the next call: 100
    // decrypted bytes and a 64-byte buffer give 64 now and 36 later.
    const std::size_t n = std::min(tampon.size(), acik_.size());
    std::copy_n(acik_.begin(), n, tampon.begin());
    acik_.erase(acik_.begin(), acik_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }

 private:
  // Appends what arrives on the socket to gelen_.
  Beklenen<std::size_t> oku(const BaglamPtr& baglam, platform::SonTarih son) {
    // Reads what arrives within `son`, returning the count (0 when the peer closed) and only ever
    // appending to gelen_.
    std::uint8_t tampon[16384];
    auto n = platform::SoketOku(baglam, soket_, tampon, son);
    if (n && *n > 0) gelen_.insert(gelen_.end(), tampon, tampon + *n);
    return n;
  }

  // The handshake's token exchange, from where it stands (also for a message after it).
  Hata elSikis(const BaglamPtr& baglam, platform::SonTarih son) {
    const auto s = sspi();
    // ISC_REQ_ALLOCATE_MEMORY makes SSPI allocate the output token, which is released with
    // FreeContextBuffer after it has been sent.
    constexpr unsigned long kIstek = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                     ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                     ISC_REQ_MANUAL_CRED_VALIDATION;
    for (;;) {
      // The second input buffer comes back as SECBUFFER_EXTRA with the count of trailing bytes the
      // call did not consume.
      SecBuffer giris[2] = {{static_cast<unsigned long>(gelen_.size()), SECBUFFER_TOKEN, gelen_.data()},
                            {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc girisD{SECBUFFER_VERSION, 2, giris};
      SecBuffer cikis[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc cikisD{SECBUFFER_VERSION, 1, cikis};
      unsigned long ozellik = 0;
      // The first call has no context and no input and creates the handle in baglam_; every later
      // call passes baglam_ as both input and output together with gelen_.
      const bool ilk = !baglamVar_;
      const SECURITY_STATUS r = s->InitializeSecurityContextW(
          &kimlik_, ilk ? nullptr : &baglam_, ad_.empty() ? nullptr : const_cast<wchar_t*>(ad_.c_str()), kIstek, 0,
          0, ilk ? nullptr : &girisD, 0, &baglam_, &cikisD, &ozellik, nullptr);
      // baglamVar_ is set as soon as a context exists, so the destructor deletes it even if the
      // handshake fails later.
      if (ilk && (r == SEC_E_OK || r == SEC_I_CONTINUE_NEEDED || r == SEC_E_INCOMPLETE_MESSAGE)) baglamVar_ = true;
      if (cikis[0].pvBuffer != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(cikis[0].pvBuffer);
        // The output token is sent before r is examined and is freed whether or not the write
        // succeeded.
        const Hata h = cikis[0].cbBuffer > 0 ? platform::SoketYaz(baglam, soket_, {p, cikis[0].cbBuffer}, son) : Hata();
        s->FreeContextBuffer(cikis[0].pvBuffer);
        if (h) return h;
      }
      // More bytes are needed: gelen_ is kept whole, extended by one read and offered again.
      if (r == SEC_E_INCOMPLETE_MESSAGE) {
        auto n = oku(baglam, son);
        if (!n) return n.hata();
        if (*n == 0) return Hata::Yeni("komut: TLS el sıkışması: bağlantı kapandı");
        continue;
      }
      if (r != SEC_E_OK && r != SEC_I_CONTINUE_NEEDED) return sspiHatasi("TLS el sıkışması", r);
      // What the call did not consume stays for the next one (or for the first record).
      if (giris[1].BufferType == SECBUFFER_EXTRA && !ilk) {
        // Only the unconsumed tail is kept: 5000 bytes with an EXTRA of 1200 lose their first
        // 3800. The first call was given no input, so gelen_ is left untouched then.
        gelen_.erase(gelen_.begin(), gelen_.end() - static_cast<std::ptrdiff_t>(giris[1].cbBuffer));
      } else if (!ilk) {
        gelen_.clear();
      }
      if (r == SEC_E_OK) return {};
      // Nothing left to feed: waits for the server's next flight; with leftover bytes the loop
      // runs again without reading.
      if (gelen_.empty()) {
        auto n = oku(baglam, son);
        if (!n) return n.hata();
        if (*n == 0) return Hata::Yeni("komut: TLS el sıkışması: bağlantı kapandı");
      }
    }
  }

  platform::Soket soket_;
  CredHandle kimlik_{};
  CtxtHandle baglam_{};
  // bitti_ marks the end of the stream, after which Oku only hands out plaintext already in acik_.
  bool kimlikVar_ = false, baglamVar_ = false, bitti_ = false;
  std::wstring ad_;
  std::vector<std::uint8_t> gelen_;  // received, not yet decrypted
  std::vector<std::uint8_t> acik_;   // decrypted, not yet handed out
};

}  // namespace

// Checks a chain given as DER certificates, the first being the leaf, without a connection.
// All-false when crypt32 is missing, the list is empty or the memory store cannot be opened; if
// the first certificate cannot be added there is no leaf and incele returns all-false.
SertifikaDurumu wtWebSertifika(const std::vector<std::vector<std::uint8_t>>& der, const std::string& host,
                               DuvarSaati::time_point simdi) {
  const Crypt32* c = crypt32();
  if (c == nullptr || der.empty()) return {};
  HCERTSTORE depo = c->depoAc(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (depo == nullptr) return {};
  PCCERT_CONTEXT yaprak = nullptr;
  for (std::size_t i = 0; i < der.size(); ++i) {
    c->sertifikaEkle(depo, X509_ASN_ENCODING, der[i].data(), static_cast<DWORD>(der[i].size()),
                     CERT_STORE_ADD_ALWAYS, i == 0 ? &yaprak : nullptr);
  }
  const SertifikaDurumu d = incele(yaprak, depo, host, simdi);
  if (yaprak != nullptr) c->sertifikaBirak(yaprak);
  c->depoKapat(depo, 0);
  return d;
}

std::unique_ptr<TlsBaglantisi> tlsBaglantisi(platform::Soket soket) {
  return std::make_unique<WindowsTls>(std::move(soket));
}

TarayiciKimligi tarayiciKimligi() {
  // The ProgId that the current user chose for https; empty when the key or value is missing.
  return {TarayiciKimligi::Tur::ProgId,
          kayitMetni(false, "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice",
                     "ProgId")};
}

std::string kayitMetni(bool yerelMakine, std::string_view anahtar, std::string_view ad) {
  // HKEY_LOCAL_MACHINE when yerelMakine is set, else HKEY_CURRENT_USER; "" when the read fails,
  // the value is absent or it has no text form.
  auto deger = platform::KayitDegerOku(yerelMakine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, anahtar, ad);
  if (!deger || !*deger) return {};
  return (*deger)->Metin().value_or(std::string());
}

}  // namespace yorvel::komut
