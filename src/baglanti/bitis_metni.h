// The session window's line after a command has ended: how it ended, in the user's words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protokol/mesaj.h"

namespace yorvel::baglanti {

// "Tamamlandı: Sistem bilgisi" when every record of the command is Ok; otherwise "Program
// kurulamadı" / "Ağ sürücüsü bağlanamadı" for the two commands that change the machine and
// "Tamamlanamadı: …" for the others.
std::string bitisMetni(std::string_view komut, const std::vector<protokol::Sonuc>& sonuclar);

}  // namespace yorvel::baglanti
