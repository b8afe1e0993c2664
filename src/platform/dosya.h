// Files by path, on every platform: a whole file read in one go, a new file written only where no
// file of that name is, path joins. Paths are UTF-8. Errors read "<step> <path>: <reason>" (step:
// open, read, write, fsync/flush, close, rename), and a missing file, a taken name and a file over
// the limit are recognised with Hata::Iceriyor.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "temel/beklenen.h"

namespace yorvel::platform {

// The file or folder named does not exist.
const Hata& ErrDosyaYok();
// A file of that name is already there.
const Hata& ErrDosyaVar();
// The file is longer than the reader's limit.
const Hata& ErrDosyaBuyuk();

struct Okuma {
  // More than this many bytes is ErrDosyaBuyuk (a device or an endless file named by mistake is not
  // read into memory).
  std::size_t enCok = std::numeric_limits<std::size_t>::max();
  // Only a regular file: the last component is not followed through a link, and the open never
  // waits on a FIFO or a device.
  bool yalnizDuzenli = false;
};

// The whole file.
Beklenen<std::string> DosyaOku(const std::string& yol, const Okuma& secenek = {});

// Writes `icerik` as the new file `yol` (mode `kip` on Linux): a private temporary beside it is
// written, reaches the disk and takes the name only if the name is free (else ErrDosyaVar), so the
// file appears whole or not at all; the temporary ("<yol>.XXXXXX") is removed on every failure.
Hata DosyaOlustur(const std::string& yol, std::string_view icerik, unsigned kip = 0600);

// Removes the file; ErrDosyaYok (wrapped) when there is none. Errors read "remove <yol>: <reason>".
Hata DosyaSil(const std::string& yol);

// `dizin` and `ad` joined by this platform's separator (none added after one already there).
std::string YolBirlestir(std::string_view dizin, std::string_view ad);
// The folder part of a path ("." for a bare name; the root for an entry of the root).
std::string UstDizin(const std::string& yol);

}  // namespace yorvel::platform
