// One file replaced in one step: the new contents go to a temporary beside it, reach the disk and
// are renamed over it (and on Linux the folder is flushed too), so a crash leaves the old file or
// the whole new one, never a half; on every failure the temporary is removed. Paths are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "temel/hata.h"

namespace yorvel::platform {

// The step at which a replacement stopped.
enum class DegistirmeAdimi { olusturma, yazma, kapatma, tasima };

// Appends bytes to the temporary.
using DosyayaEkle = std::function<Hata(std::string_view)>;

struct Degistirme {
  unsigned kip = 0600;                   // the new file's mode on Linux; Windows keeps the folder's rights
  std::string_view geciciSonEk = ".yeni";  // the temporary is the path with this added
};

// Replaces `yol` with what `icerik` writes through the appender it is given. A failure reads
// "<step> <temporary>: <reason>" (step: open, write, chmod, fsync/flush, close, rename; or the
// appender's own error), and `adim`, when given, tells where it stopped.
Hata DosyaDegistir(const std::string& yol, const Degistirme& secenek,
                   const std::function<Hata(const DosyayaEkle&)>& icerik, DegistirmeAdimi* adim = nullptr);
// The same with the whole new contents at hand.
Hata DosyaDegistir(const std::string& yol, std::string_view icerik, const Degistirme& secenek);

}  // namespace yorvel::platform
