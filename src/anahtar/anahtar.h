// The device key store: the device's Ed25519 key pair and the optional organisation setup key, kept
// protected in a per-user key directory, and the immutable key ring built from them.
//
// Files in the key directory: "anahtar" (the protected private key) and "kurulum" (the protected
// setup key). On Windows the protection is the user-scope data-protection API; on Linux an
// authenticated cipher under a key bound to the user, the machine and the file's role, derived from
// a master secret kept in the session's keyring where there is one. The key directory must be the
// user's own and writable by no one else. Every file is replaced by
// writing a "<name>.tmp" sibling and renaming it, so a reader sees the old or the new content only.
//
// The package takes no locks and keeps no state apart from its files. It never logs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "temel/baytlar.h"
#include "temel/beklenen.h"

namespace yorvel::anahtar {

namespace ic {
struct Hizmetler;  // the platform services the store works with (files, data protection)
}

// The key ring: built only by Yukle and Yenile and never changed afterwards, so any thread may read
// it; rotation builds a new ring and its holder swaps the shared pointer.
class Anahtarlik {
 public:
  Anahtarlik(const Anahtarlik&) = delete;
  Anahtarlik& operator=(const Anahtarlik&) = delete;
  ~Anahtarlik();  // wipes the private key

  // The key directory from which the ring was loaded.
  const std::string& Dizin() const noexcept { return dizin_; }
  // The raw 32-byte public key.
  const std::array<std::uint8_t, 32>& Genel() const noexcept { return genel_; }
  // The public key as standard base64 (44 characters, ending in one "=").
  std::string Pubkey() const;
  // The Ed25519 signature of `mesaj` under the device key, as standard base64 (88 characters).
  Beklenen<std::string> Imzala(BaytGorunum mesaj) const;

  // Stores the trimmed setup key in "kurulum" and returns its digest (64 hex digits). A key that is
  // empty after trimming removes "kurulum" (a missing file is no error) and returns "".
  Beklenen<std::string> KurulumAnahtariKaydet(std::string_view anahtar) const;
  // The digest of the stored setup key; "" when none is stored.
  Beklenen<std::string> KurulumAnahtariOzeti() const;

 private:
  Anahtarlik(std::string dizin, const std::array<std::uint8_t, 64>& ozel,
             std::shared_ptr<const ic::Hizmetler> hizmetler);
  friend struct AnahtarlikYapici;

  std::string dizin_;
  std::array<std::uint8_t, 32> genel_{};
  std::array<std::uint8_t, 64> ozel_{};  // seed followed by the public key
  std::shared_ptr<const ic::Hizmetler> hizmetler_;
};

// The default key directory: "VelnorVori" in the user's local application-data folder
// (Windows: %LOCALAPPDATA%; Linux: $XDG_DATA_HOME, else ~/.local/share).
Beklenen<std::string> VarsayilanDizin();

// Loads the key ring stored in `dizin`, creating the directory and a new key pair when no key file
// exists. A damaged or foreign key file is an error and is left as it is.
Beklenen<std::shared_ptr<const Anahtarlik>> Yukle(const std::string& dizin);

// An error of Yukle (or of KurulumAnahtariOzeti) that says the stored file can never be opened
// here: damaged, or protected under a secret that is gone (another user or machine, a lost master
// secret). Only then may a caller that wants a key at all costs replace it; an unreadable file, an
// unsafe key directory or a keyring that does not answer now are not such errors.
bool AcilamazAnahtar(const Hata& h);

// Writes a new key pair to `dizin` and returns its ring; the stored setup key is kept.
Beklenen<std::shared_ptr<const Anahtarlik>> Yenile(const std::string& dizin);

// For a program that keeps running (the agent), called first in main. On Linux the keyring's
// libraries (libsecret, GLib, GIO) stay in a process's memory for good once loaded, so the program
// reads and stores the master secret through short-lived copies of itself: in such a copy (its
// arguments say so) this does the one job, answers on standard output and returns the copy's exit
// code; in the program itself it notes that copies may be started and returns nothing. Nothing
// happens on Windows.
std::optional<int> GizliOkuyucuKopyasi(int argc, char** argv);

}  // namespace yorvel::anahtar
