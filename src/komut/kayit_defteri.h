// The command registry: one row per command name, from which the executor's dispatch, the
// capabilities the agent announces, the second confirmation of commands that change the machine
// and the real readers of each command all come. Adding a command: its folder, and one row here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "komut/yurutucu.h"
#include "protokol/deger.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

using Isleyici = std::vector<protokol::Sonuc> (*)(Yurutucu& yurutucu, const BaglamPtr& baglam,
                                                  const protokol::Komut& komut);

// The second confirmation of a command that changes the machine.
struct IkinciOnay {
  // What the question is about, from the command's parameters (also logged).
  std::string (*konu)(const protokol::Harita& parametreler);
  // The question put to the user.
  std::string (*soru)(const protokol::Harita& parametreler);
  // The refusal's reason word when the user does not confirm (or the question cannot be shown).
  const char* ret;
  // The reason word when the command cannot do what the question would ask about (its service is
  // absent, the target is refused), "" when it can; asked before the question is shown, so the user
  // is never asked to approve what cannot happen.
  std::string (*engel)(Yurutucu& yurutucu, const BaglamPtr& baglam, const protokol::Komut& komut);
};

struct KomutKaydi {
  std::string_view ad;
  // Null while this agent has no handler for the name: the executor answers "desteklenmiyor".
  Isleyici isleyici = nullptr;
  // The command needs the dialogs (a window of its own or a question); announced only when they
  // can be shown.
  bool pencereGerekir = false;
  // For a command that changes the machine only after the user confirms it a second time; null for
  // every other command.
  const IkinciOnay* ikinciOnay = nullptr;
  // Puts this platform's readers of the command into `servisler`; null when it reads nothing.
  void (*yerelServisKur)(Servisler& servisler) = nullptr;
};

// Every command of the catalogue, in the order the agent announces them.
const std::vector<KomutKaydi>& KomutKayitlari();
// The row of a name, or null for a name outside the registry.
const KomutKaydi* KomutKaydiBul(std::string_view ad);
// The names the agent announces: all, or without the commands that need the dialogs.
std::vector<std::string> Yetenekler(bool pencereVar);

// A record with the command's identifiers and nothing else filled in.
protokol::Sonuc bosSonuc(const protokol::Komut& komut);
// A failed record: Ok false with the short code `kod`, no findings, no summary.
protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod);

}  // namespace yorvel::komut
