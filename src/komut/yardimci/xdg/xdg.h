// The desktop's shared folders and files as the XDG rules lay them out: the base folders from the
// environment, desktop entries, desktop-file IDs, and the default application of a MIME type
// (mimeapps.list). Only parsing and deciding live here, so that they are tested on every platform;
// xdg_linux.h reads the files.
//
// The default application of a MIME type, for example the mail-link or web-link handler:
//   auto id = MimeVarsayilanUygulama("x-scheme-handler/https");   // xdg_linux.h
//   // error: a file that could have decided it was unreadable; nothing: no handler;
//   // else the desktop-file ID, such as "firefox-esr.desktop".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/beklenen.h"

namespace yorvel::komut::xdg {

// The value of an environment variable; nothing when unset.
using OrtamOkuyucu = std::function<std::optional<std::string>(const char* ad)>;
// The process environment.
std::optional<std::string> SurecOrtami(const char* ad);

// The base folders, without trailing slashes. A home folder is empty when neither its variable
// nor HOME gives an absolute path; relative entries of the variables are ignored, as the rules say.
struct Klasorler {
  std::string veriEv;                    // $XDG_DATA_HOME, else $HOME/.local/share
  std::vector<std::string> veriYollari;  // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
  std::string ayarEv;                    // $XDG_CONFIG_HOME, else $HOME/.config
  std::vector<std::string> ayarYollari;  // $XDG_CONFIG_DIRS, else /etc/xdg
};
Klasorler KlasorleriOku(const OrtamOkuyucu& ortam = SurecOrtami);

// "<home>/<alt>" then each "<dir>/<alt>", in precedence order (an empty home is left out).
std::vector<std::string> VeriAltKlasorleri(const Klasorler& k, std::string_view alt);  // "applications"
std::vector<std::string> AyarAltKlasorleri(const Klasorler& k, std::string_view alt);  // "autostart"

// The keys of the [Desktop Entry] group that the commands use. Localised keys (Name[tr]) are not
// read; escapes (\s \n \t \r \\) are undone in string values.
struct MasaustuGirdisi {
  std::string tur;   // Type
  std::string ad;    // Name
  std::string exec;  // Exec
  bool gosterme = false;  // NoDisplay=true
  bool gizli = false;     // Hidden=true: the entry counts as deleted
};
// Nothing when the text has no [Desktop Entry] group.
std::optional<MasaustuGirdisi> MasaustuGirdisiCoz(std::string_view metin);

// The desktop-file ID of a file at `goreliYol` below an applications folder ("kde/x.desktop" →
// "kde-x.desktop").
std::string MasaustuKimligi(std::string_view goreliYol);

// One mimeapps.list: MIME type (lower-cased) → desktop-file IDs, in the file's order, per group. The
// [MIME Cache] group of a mimeinfo.cache reads as added associations.
struct MimeAppsListesi {
  std::map<std::string, std::vector<std::string>, std::less<>> varsayilan;   // [Default Applications]
  std::map<std::string, std::vector<std::string>, std::less<>> eklenen;      // [Added Associations]
  std::map<std::string, std::vector<std::string>, std::less<>> kaldirilan;   // [Removed Associations]
};
MimeAppsListesi MimeAppsCoz(std::string_view metin);

// The mimeapps.list files in precedence order: in $XDG_CONFIG_HOME, each $XDG_CONFIG_DIRS, then the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; in each, "<desktop>-mimeapps.list" for
// each name of $XDG_CURRENT_DESKTOP (`masaustuler`, colon-separated, lower-cased) before
// "mimeapps.list".
std::vector<std::string> MimeAppsYollari(const Klasorler& k, std::string_view masaustuler);

// A file's text; nothing when it does not exist; an error when it cannot be read.
using MetinOkuyucu = std::function<Beklenen<std::optional<std::string>>(const std::string& yol)>;
// Whether a desktop-file ID is installed (a file of that ID exists and is not Hidden).
using KuruluMu = std::function<bool(const std::string& kimlik)>;

// The default application of `mime`: the first installed ID of [Default Applications] over the
// files of MimeAppsYollari; else the first installed ID of [Added Associations] that no file of the
// same or higher precedence removes; else the same from the "mimeinfo.cache" of each applications
// folder. Nothing when none; an error when a file met before the answer could not be read.
Beklenen<std::optional<std::string>> MimeVarsayilani(const Klasorler& k, std::string_view masaustuler,
                                                     std::string_view mime, const MetinOkuyucu& oku,
                                                     const KuruluMu& kurulu);

}  // namespace yorvel::komut::xdg
