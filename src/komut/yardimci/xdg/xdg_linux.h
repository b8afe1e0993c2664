// Reading the desktop's XDG files on Linux: whole small files, the desktop files of a list of
// folders by desktop-file ID, and the default application of a MIME type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "komut/yardimci/xdg/xdg.h"
#include "temel/beklenen.h"

namespace yorvel::komut::xdg {

// Largest file read; a larger one counts as unreadable.
inline constexpr std::size_t kDosyaSiniri = 4u << 20;

// The whole text of a regular file (links followed); nothing when it does not exist (ENOENT); an
// error for anything else in its place (a FIFO, a device, a folder) and any other failure.
Beklenen<std::optional<std::string>> DosyaMetni(const std::string& yol);

struct MasaustuDosyasi {
  std::string kimlik;  // desktop-file ID
  std::string yol;     // the folder joined with the path below it, as found (links not resolved)
};
struct MasaustuTaramasi {
  std::vector<MasaustuDosyasi> dosyalar;
  std::size_t okunanKlasor = 0;  // folders of the list that could be listed
};
// The "*.desktop" files of `klasorler`, in their order and, within a folder, in byte order of the
// ID; each ID once, the first found wins. With `altlar`, also those in sub-folders (not through
// links to folders). Folders that are absent or cannot be listed are passed over.
MasaustuTaramasi MasaustuDosyalari(const std::vector<std::string>& klasorler, bool altlar);

// The desktop-file ID of the default application of `mime` (see MimeVarsayilani) for this user:
// the XDG folders and $XDG_CURRENT_DESKTOP from `ortam`, the files from the disk. An ID counts as
// installed when its desktop file (the first of that ID) reads and is not Hidden.
Beklenen<std::optional<std::string>> MimeVarsayilanUygulama(std::string_view mime,
                                                            const OrtamOkuyucu& ortam = SurecOrtami);

}  // namespace yorvel::komut::xdg
