// The running agent records its version and file path in the key directory ("calisan-surum"), so
// that a later start of another version can tell the user which copy is running.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A later start tells the user (when useful) that an agent already runs. `birakilan` are the flags
// of this start that only a starting agent applies (bayraklar.h: birakilanBayraklar); when there
// are any, the user is always told that they were not applied and how to get the same from the
// running agent, in a box where dialogs work and on standard error otherwise. Returns the exit
// code: 0, or 1 when a flag was dropped. `arayuz` and `log` may be null.
int ikinciOrnekBildir(ui::Arayuz* arayuz, const Gunlukcu* log, const Hata& uyandirmaHatasi,
                      const std::string& uyusmazlik, const std::vector<std::string>& birakilan = {});

}  // namespace yorvel::ajan
