/*
 * Asks the interface once, null meaning no dialogs, and returns the command list for that answer.
 */
#include "ajan/yetenekler.h"

#include "komut/defter.h"

namespace yorvel::ajan {

std::pair<std::vector<std::string>, bool> yetenekleriBelirle(ui::Arayuz* arayuz) {
  const bool ui = arayuz != nullptr && arayuz->Kullanilabilir();
  return {komut::Yetenekler(ui), ui};
}

}  // namespace yorvel::ajan
