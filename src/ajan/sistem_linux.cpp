/*
 * Linux answers to start-up's system questions: a fixed platform name, the arguments as given, no
 * DPI step, and a host name with two fallbacks.
 */
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>

#include "ajan/sistem.h"

namespace yorvel::ajan {

std::string_view PlatformMetni() { return "linux"; }

std::vector<std::string> KomutSatiri(int argc, char** argv) {
  std::vector<std::string> sonuc;
  for (int i = 1; i < argc; ++i) sonuc.emplace_back(argv[i]);
  return sonuc;
}

void dpiAyarla() {}

std::string cihazAdi() {
  char ad[HOST_NAME_MAX + 1] = {};
  // Passing sizeof - 1 leaves the zeroed last byte as the terminator, even if gethostname
  // truncates a long name.
  if (::gethostname(ad, sizeof ad - 1) == 0 && ad[0] != '\0') return ad;
  struct utsname u {};
  if (::uname(&u) == 0 && u.nodename[0] != '\0') return u.nodename;
  return "cihaz";
}

}  // namespace yorvel::ajan
