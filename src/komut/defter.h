// The command registry: one row per line of protokol/komut_listesi.def, joined with the entry the
// command's folder gives (`<stem>Komutu`). From it come the executor's dispatch, the capabilities the
// agent announces, the second confirmation of commands that change the machine, the network quota
// and the real readers of each command.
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

// What a command's folder gives the registry, as `extern const KomutGirdisi <stem>Komutu;` in its
// header (the stem is the one its line in protokol/komut_listesi.def names).
struct KomutGirdisi {
  // Null while this agent has no handler for the name: the executor answers "desteklenmiyor".
  Isleyici isleyici = nullptr;
  // Puts this platform's readers of the command into `servisler`; null when it reads nothing.
  void (*yerelServisKur)(Servisler& servisler) = nullptr;
  // For a command that changes the machine only after the user confirms it a second time.
  const IkinciOnay* ikinciOnay = nullptr;
  // The command dials out: each run takes one of the session's network runs (AgPolitikasi) before
  // its handler, and its targets pass the policy's address filter.
  bool agKotasi = false;
};

// A row of the registry: the line's name and dialog flag with the folder's entry.
struct KomutKaydi : KomutGirdisi {
  std::string_view ad;
  // The command needs the dialogs (a window of its own or a question); announced only when they
  // can be shown.
  bool pencereGerekir = false;
};

// Every command of the catalogue, in the order the agent announces them.
const std::vector<KomutKaydi>& KomutKayitlari();
// The row of a name, or null for a name outside the registry.
const KomutKaydi* KomutKaydiBul(std::string_view ad);
// The names the agent announces: all, or without the commands that need the dialogs.
std::vector<std::string> Yetenekler(bool pencereVar);

}  // namespace yorvel::komut
