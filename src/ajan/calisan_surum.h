// The running agent records its version and file path in the key directory ("calisan-surum"), so
// that a later start of another version can tell the user which copy is running.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "temel/gunluk.h"
#include "temel/hata.h"
#include "ui/arayuz.h"

namespace yorvel::ajan {

// Writes "<surum>\n<dosya>\n" to "calisan-surum" in `dizin` (mode 0600); failures are ignored, and
// a missing directory is not created. The file is neither written nor read through a link, a FIFO
// or a second name of another file, and an oversized one is not read.
void calisanSurumYaz(const std::string& dizin, std::string_view surum, std::string_view dosya);
// The same with this build's version and executable path.
void calisanSurumYaz(const std::string& dizin);

// The recorded version and path; both empty when the file cannot be read.
std::pair<std::string, std::string> calisanSurumOku(const std::string& dizin);

// The text that explains a version mismatch to a later start of version `kendiSurum`, or "" when
// the recorded version is unknown or the same.
std::string surumUyusmazligiMetni(const std::string& dizin, std::string_view kendiSurum);
std::string surumUyusmazligiMetni(const std::string& dizin);

// A later start tells the user (when useful) that an agent already runs. `arayuz` and `log` may be
// null.
void ikinciOrnekBildir(ui::Arayuz* arayuz, const Gunlukcu* log, const Hata& uyandirmaHatasi,
                       const std::string& uyusmazlik);

}  // namespace yorvel::ajan
