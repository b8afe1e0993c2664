// What the dialog services of every platform share: the button captions, the fixed texts, and
// the rule that turns a context which ended under a box into its answer.
#pragma once

#include <string>
#include <string_view>

#include "temel/baglam.h"
#include "ui/arayuz.h"

namespace yorvel::ui {

inline constexpr std::string_view kKabulEt = "Kabul et";
inline constexpr std::string_view kReddet = "Reddet";
inline constexpr std::string_view kKapat = "Kapat";
inline constexpr std::string_view kYeniKodUret = "Yeni kod üret";
inline constexpr std::string_view kKes = "Kes";
inline constexpr std::string_view kOturumIlkSatir = "Vori destek oturumu açık…";

// The access-code window's whole text around the code line(s) the caller gives.
std::string KodPenceresiMetni(std::string_view kod);

// The code window's whole text while the relay cannot be reached.
std::string BaglantiYokMetni(std::string_view neden);

// A text that no box can carry whole: it holds a NUL character.
bool NulVar(std::string_view s);
const Hata& ErrNulKarakter();  // "metin NUL karakteri içeriyor"

// The deadline has passed, whether or not the context has noticed it yet.
bool SureDoldu(const Baglam& baglam);
// The answer of a consent question whose context ended: OnayZamanAsimi past the deadline,
// OnayGosterilemedi for any other end.
OnaySonucu BaglamaGoreOnay(const Baglam& baglam);

}  // namespace yorvel::ui
