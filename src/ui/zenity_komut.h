// How the dialogs are asked of zenity: the argument lists, the environment of the child, the exit
// codes it is told to use, and the texts that frame or feed a dialog. Every text goes in as one
// "--option=value" argument and is shown as plain text (no markup), so nothing in a text can add
// an option, style the box or fake a part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/surec.h"
#include "ui/kutu_icerigi.h"

namespace yorvel::ui {

// Exit codes that the child is told to use; anything else means zenity itself failed.
// The consent question and the code window have no OK or cancel button: each of their buttons is
// an extra button, which prints its label on standard output and exits with kZenityKapatildi (or
// kZenityEkDugme where zenity honours it). Only a press of the button prints the label; a window
// that another X client destroys makes zenity exit with kZenityTamam and print nothing, so an exit
// code alone never stands for a choice.
inline constexpr int kZenityTamam = 0;
inline constexpr int kZenityIptal = 11;      // the cancel button ("Kes")
inline constexpr int kZenityKapatildi = 12;  // closed through the title bar or Escape; also an extra button
inline constexpr int kZenityHata = 13;
inline constexpr int kZenityEkDugme = 14;
inline constexpr int kZenitySureDoldu = 15;

// One status line for the progress dialog's input: "# <text>\n", the text with line ends and NUL
// characters turned into blanks, invalid UTF-8 repaired, and cut (on a character boundary) so
// that the line is one atomic write.
std::string DurumSatiri(std::string_view metin);

// The consent question: "Reddet" then "Kabul et"; the first has the focus, so Enter refuses.
std::vector<std::string> OnayArgumanlari(std::string_view soru);
// The code window: "Kapat" then "Yeni kod üret", beside the information icon.
std::vector<std::string> KodArgumanlari(std::string_view pencereMetni);
std::vector<std::string> BilgiArgumanlari(std::string_view metin);
std::vector<std::string> OturumArgumanlari(std::string_view baslik);

// The request that runs `argumanlar`, with zenity's exit codes fixed to the values above and a
// UTF-8 character type when this process has none (zenity rejects other arguments otherwise).
platform::SurecIstegi ZenityIstegi(platform::SurecCalistirici& calistirici, std::vector<std::string> argumanlar);

}  // namespace yorvel::ui
