/*
 * Sends a whole text to the standard output or error handle with WriteFile under one process-wide
 * lock, looping until every byte is written.
 */
#include <windows.h>

#include <mutex>

#include "temel/cikti.h"

namespace yorvel {

bool AkisaYaz(Akis akis, std::string_view metin) {
  static std::mutex kilit;
  std::lock_guard<std::mutex> k(kilit);
  HANDLE h = GetStdHandle(akis == Akis::Cikti ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;  // a GUI process without streams
  while (!metin.empty()) {
    DWORD yazilan = 0;
    // WriteFile takes a 32-bit count, so each call writes at most 1 GiB.
    const DWORD parca = metin.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(metin.size());
    if (!WriteFile(h, metin.data(), parca, &yazilan, nullptr)) return false;
    metin.remove_prefix(yazilan);
  }
  return true;
}

}  // namespace yorvel
