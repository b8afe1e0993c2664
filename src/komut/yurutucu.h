// The command executor of a session: it checks an approved command's parameters against the
// catalogue, runs the command's handler and returns its result records. One executor per session;
// several commands of one session may run on it at the same time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "komut/ag_politikasi.h"
#include "protokol/mesaj.h"
#include "temel/baglam.h"

namespace yorvel::komut {

// The platform services that the handlers read the machine through, one per reader interface
// (for example `SistemOkuyucu` of "sistem_bilgisi"). Tests hand in fakes; a service left empty
// makes its commands answer "desteklenmiyor".
class Servisler {
 public:
  template <class T>
  void Koy(std::shared_ptr<T> servis) {
    servisler_[std::type_index(typeid(T))] = std::move(servis);
  }
  // The service of interface T, or null when none was put in.
  template <class T>
  std::shared_ptr<T> Al() const {
    const auto it = servisler_.find(std::type_index(typeid(T)));
    return it == servisler_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> servisler_;
};

// The clock of a command's context, which its durations ("sure_ms") and budgets are measured on;
// the real clock when there is no context.
const Saat& KomutSaati(const BaglamPtr& baglam);

// The real services of this platform: every command's readers (shared, stateless; cheap to call).
Servisler YerelServisler();

class Yurutucu {
 public:
  // Private-network targets (RFC 1918, fc00::/7) may be contacted when `icAgIzin` is set.
  Yurutucu(bool icAgIzin, Servisler servisler);
  Yurutucu(const Yurutucu&) = delete;
  Yurutucu& operator=(const Yurutucu&) = delete;

  // Runs one command on the calling thread and returns its records (never empty; one per display
  // for a screenshot), each carrying the command's session and command identifiers. Never throws.
  std::vector<protokol::Sonuc> Yurut(const BaglamPtr& baglam, const protokol::Komut& komut) noexcept;

  // The refusal that running this command would end in before it changes anything: its parameters
  // ("gecersiz_parametre"), no handler ("desteklenmiyor") or its registry row's own check; "" when it
  // may run. Asked before a second confirmation. Never throws.
  std::string Engel(const BaglamPtr& baglam, const protokol::Komut& komut) noexcept;

  // The addresses the commands that dial may contact, and the session's quota of their runs.
  AgPolitikasi& agPolitikasi() { return agPolitikasi_; }

  const Servisler& servisler() const { return servisler_; }

 private:
  AgPolitikasi agPolitikasi_;
  Servisler servisler_;
};

using YurutucuPtr = std::shared_ptr<Yurutucu>;

// The executor of a new session, with the real services unless others are given.
YurutucuPtr YeniYurutucu(bool icAgIzin);
YurutucuPtr YeniYurutucu(bool icAgIzin, Servisler servisler);

// Longest summary, in Unicode code points.
inline constexpr std::size_t kOzetSiniri = 500;

// The first kOzetSiniri code points of a text (each invalid UTF-8 byte counts as one); nothing is
// appended when it cuts.
std::string kisaltMetin(std::string_view metin);

}  // namespace yorvel::komut
