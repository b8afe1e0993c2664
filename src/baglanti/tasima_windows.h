// The WinHTTP transport with its two seams: the lookup of the system proxy and the making of the
// connection's events. YerelTasima() is this transport with the system's own; tests put in a
// lookup that never answers or an event maker that fails.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "baglanti/tasima.h"
#include "temel/beklenen.h"

namespace yorvel::baglanti {

// The proxy of a connection: none when `ad` is empty; otherwise WinHTTP's proxy list and bypass
// list.
struct VekilSecimi {
  std::wstring ad;
  std::wstring muaf;
};

// The answer of one lookup: `secim` is what to use; `hata` is WinHTTP's error of the lookup (0 when
// it succeeded), ERROR_WINHTTP_LOGIN_FAILURE asking for a second lookup with automatic logon.
struct VekilCevabi {
  DWORD hata = 0;
  VekilSecimi secim;
};

// Starts looking up the proxy for `url` in the user's Internet settings (a named proxy, or a PAC
// script given or found by auto-detection) and returns without waiting; `bitti` is called at most
// once, from any thread, possibly before this returns. The returned function ends the lookup: the
// caller calls it once when it no longer waits (answered or not); `bitti` may still run after it.
using VekilAramasi = std::function<Beklenen<std::function<void()>>(
    const std::wstring& url, bool otomatikOturum, std::function<void(VekilCevabi)> bitti)>;

struct WinHttpDikisleri {
  VekilAramasi vekilAra;              // empty: the user's settings through WinHTTP's resolver
  std::function<HANDLE()> olayYarat;  // empty: CreateEventW (manual reset, not raised)
};

std::shared_ptr<Tasima> WinHttpTasimasi(WinHttpDikisleri dikisler);

}  // namespace yorvel::baglanti
