// A helper for the runs under Wine: trusts a certificate authority for the run only, and reads
// the working set of a running program.
//   wine_arac kok-ekle PEM   adds the certificate in PEM to the machine's root store
//   wine_arac kok-sil PEM    removes it again
//   wine_arac bellek AD      working set and its peak (bytes) of every process named AD
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string pemDer(const wchar_t* yol) {
  std::ifstream f(yol, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  DWORD n = 0;
  if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                           nullptr, &n, nullptr, nullptr)) {
    return {};
  }
  std::string der(n, '\0');
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            reinterpret_cast<BYTE*>(der.data()), &n, nullptr, nullptr)) {
    return {};
  }
  der.resize(n);
  return der;
}

int kok(bool ekle, const wchar_t* yol) {
  const std::string der = pemDer(yol);
  if (der.empty()) {
    std::fprintf(stderr, "wine_arac: sertifika okunamadı\n");
    return 1;
  }
  // The registry's own store: Wine's system store (a collection) forgets a deletion, which left
  // one trusted authority behind for every run.
  HCERTSTORE depo =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!depo) {
    std::fprintf(stderr, "wine_arac: kök deposu açılamadı (%lu)\n", GetLastError());
    return 1;
  }
  PCCERT_CONTEXT c = nullptr;
  BOOL tamam = CertAddEncodedCertificateToStore(depo, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &c);
  if (tamam && !ekle) tamam = CertDeleteCertificateFromStore(c);  // frees the context
  else if (c) CertFreeCertificateContext(c);
  CertCloseStore(depo, 0);
  if (!tamam) std::fprintf(stderr, "wine_arac: kök deposu değişmedi (%lu)\n", GetLastError());
  return tamam ? 0 : 1;
}

int bellek(const wchar_t* ad) {
  HANDLE anlik = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (anlik == INVALID_HANDLE_VALUE) return 1;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  int bulunan = 0;
  for (BOOL var = Process32FirstW(anlik, &e); var; var = Process32NextW(anlik, &e)) {
    if (_wcsicmp(e.szExeFile, ad) != 0) continue;
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, e.th32ProcessID);
    PROCESS_MEMORY_COUNTERS m{};
    if (p && GetProcessMemoryInfo(p, &m, sizeof m)) {
      std::printf("pid=%lu calisma_kumesi=%zu tepe=%zu ozel=%zu\n", e.th32ProcessID, m.WorkingSetSize,
                  m.PeakWorkingSetSize, m.PagefileUsage);
      ++bulunan;
    }
    if (p) CloseHandle(p);
  }
  CloseHandle(anlik);
  return bulunan > 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"kok-ekle") return kok(true, argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"kok-sil") return kok(false, argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"bellek") return bellek(argv[2]);
  std::fprintf(stderr, "kullanım: wine_arac kok-ekle PEM | kok-sil PEM | bellek AD\n");
  return 2;
}
