// What the Debian package database (/var/lib/dpkg) says about files: which package ships a path
// (info/<package>.list, one path a line) and the version of an installed package (status).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace yorvel::komut::dpkg {

// The package of a list file's name ("libx:amd64.list" → "libx:amd64"); empty when it is none.
std::string_view ListePaketi(std::string_view dosyaAdi);

// Records `paket` for each line of the list text `metin` that is in `aranan` and not yet in
// `bulunan`. A text without `suzgec` (a part of every wanted path) is passed over unsplit.
void ListedeAra(std::string_view metin, std::string_view paket, std::string_view suzgec,
                const std::set<std::string, std::less<>>& aranan, std::map<std::string, std::string>& bulunan);

// The versions of the installed packages among `paketler` (named "x" or "x:arch", as the list files
// are) from the text of the status file.
std::map<std::string, std::string> DurumSurumleri(std::string_view durum,
                                                  const std::set<std::string, std::less<>>& paketler);

}  // namespace yorvel::komut::dpkg
