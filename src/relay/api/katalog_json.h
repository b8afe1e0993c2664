// The command catalogue as the console needs it to build its request form and check what the
// operator types before the relay checks it again: each command with its description and its
// parameters' rules, and the install catalogue as a list to choose from.
#pragma once

#include <string>

namespace yorvel::relay {

// {"komutlar":[{"ad","aciklama","degistirir","parametreler":[{"ad","tur","zorunlu",...rules}]}],
//  "kurulum_katalogu":[{"anahtar","ad"}]}
// tur: "metin" (with "desen", a whole-text pattern, and "icermez", a text it must not contain),
// "tamsayi" (with "en_az", "en_cok"), "mantik", "secim" (with "secenekler").
std::string KatalogJson();

}  // namespace yorvel::relay
