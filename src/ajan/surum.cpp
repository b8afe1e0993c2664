/*
 * Exposes the build header's version text and default relay host as views.
 */
#include "ajan/surum.h"

#include "ajan_surum_bilgisi.h"

namespace yorvel::ajan {

std::string_view Surum() { return YORVEL_SURUM_METNI; }
std::string_view VarsayilanRelayHost() { return YORVEL_VARSAYILAN_RELAY_HOST; }

}  // namespace yorvel::ajan
