/*
 * A thin wrapper over libpq. Parametreler collects query parameters as text, binary or NULL.
 * Baglanti opens a UTF-8 connection, and before each statement it resets the link once if it has
 * dropped, then runs plain or parameterized SQL. Sonuc owns a result and reads its cells as text.
 * Islem issues BEGIN when started and ROLLBACK in its destructor unless Onayla has already ended
 * it. Error texts carry libpq's message with trailing newlines and spaces trimmed. A unique-key
 * violation is also wrapped around ErrCakisma so callers can test for a conflict.
 */
#include "relay/depo/pg.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "relay/cekirdek/durum.h"

namespace yorvel::relay::pg {
namespace {

constexpr const char* kBenzersizlikIhlali = "23505";  // SQLSTATE unique_violation

// libpq messages end in a newline; it is trimmed so the message fits inside a one-line error.
std::string sondakiSatirsiz(std::string m) {
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

}  // namespace

Parametreler& Parametreler::Metin(std::string_view deger) {
  // libpq reads text parameters as C strings, up to the first NUL. Such a value is therefore only
  // flagged here, and Calistir refuses the whole call.
  if (deger.find('\0') != std::string_view::npos) nulVar_ = true;
  degerler_.emplace_back(std::string(deger));
  // Format 0 sends the value as text; 1 sends it as binary.
  bicimler_.push_back(0);
  return *this;
}

// Integers are sent as decimal text, and the server converts them to the column type.
Parametreler& Parametreler::Tamsayi(std::int64_t deger) { return Metin(std::to_string(deger)); }

// Binary format sends the bytes as they are, with their length, so NUL bytes are allowed.
Parametreler& Parametreler::Bayt(const Baytlar& deger) {
  degerler_.emplace_back(std::string(deger.begin(), deger.end()));
  bicimler_.push_back(1);
  return *this;
}

Parametreler& Parametreler::Bos() {
  // The empty optional becomes a null pointer in Calistir, which libpq sends as SQL NULL.
  degerler_.emplace_back(std::nullopt);
  bicimler_.push_back(0);
  return *this;
}

Parametreler& Parametreler::MetinYaDaBos(const std::optional<std::string>& deger) {
  return deger ? Metin(*deger) : Bos();
}

void Sonuc::Silici::operator()(pg_result* r) const { PQclear(r); }

int Sonuc::Satirlar() const { return PQntuples(r_.get()); }

// PQcmdTuples gives the affected row count as text, or an empty string for commands without a
// count. In that case parsing fails and the result stays 0.
int Sonuc::Degisen() const {
  const char* n = PQcmdTuples(r_.get());
  int sayi = 0;
  std::from_chars(n, n + std::strlen(n), sayi);
  return sayi;
}

bool Sonuc::BosMu(int satir, int sutun) const { return PQgetisnull(r_.get(), satir, sutun) != 0; }

std::string Sonuc::Metin(int satir, int sutun) const {
  return std::string(PQgetvalue(r_.get(), satir, sutun), static_cast<std::size_t>(PQgetlength(r_.get(), satir, sutun)));
}

// A NULL cell comes back as an empty string, and non-numeric text leaves n unchanged, so both read
// as 0.
std::int64_t Sonuc::Tamsayi(int satir, int sutun) const {
  const char* p = PQgetvalue(r_.get(), satir, sutun);
  std::int64_t n = 0;
  std::from_chars(p, p + PQgetlength(r_.get(), satir, sutun), n);
  return n;
}

// PostgreSQL's text form of a boolean is "t" or "f".
bool Sonuc::Mantiksal(int satir, int sutun) const { return Metin(satir, sutun) == "t"; }

Baytlar Sonuc::BaytlarAl(int satir, int sutun) const {
  // A NULL cell reads as empty bytes, the same as an empty bytea.
  if (BosMu(satir, sutun)) return {};
  std::size_t n = 0;
  // Results are requested as text, so bytea arrives escaped. PQunescapeBytea allocates a buffer,
  // which is freed after copying.
  unsigned char* p = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_.get(), satir, sutun)), &n);
  if (p == nullptr) return {};
  Baytlar b(p, p + n);
  PQfreemem(p);
  return b;
}

void Baglanti::Kapatici::operator()(pg_conn* c) const { PQfinish(c); }

Beklenen<Baglanti> Baglanti::Ac(const std::string& adres) {
  if (!AdresMi(adres)) return Hata::Yeni("relay: PostgreSQL adresi postgresql:// ile başlamalı");
  // Every text the relay sends and reads is UTF-8, whatever the server's own encoding.
  const char* const anahtarlar[] = {"dbname", "client_encoding", nullptr};
  // With expand_dbname set to 1, the URL given as dbname is read as a full connection string.
  const char* const degerler[] = {adres.c_str(), "UTF8", nullptr};
  Baglanti b(PQconnectdbParams(anahtarlar, degerler, 1));
  // PQconnectdbParams returns null only when it cannot allocate memory.
  if (!b.c_) return Hata::Yeni("relay: PostgreSQL: bellek yetmedi");
  if (PQstatus(b.c_.get()) != CONNECTION_OK) {
    // Only the host, port and database from AdresOzeti enter the message, not the user or
    // password.
    return Hata::Yeni("relay: PostgreSQL'e bağlanılamadı (" + AdresOzeti(adres) +
                      "): " + sondakiSatirsiz(PQerrorMessage(b.c_.get())));
  }
  // Notices (e.g. a ROLLBACK with nothing to undo) are not the relay's output.
  PQsetNoticeProcessor(b.c_.get(), [](void*, const char*) {}, nullptr);
  return b;
}

bool Baglanti::Bagli() const { return c_ && PQstatus(c_.get()) == CONNECTION_OK; }

Hata Baglanti::hazirla() {
  if (Bagli()) return {};
  // PQreset closes the connection and reopens it with the same parameters. One attempt is made,
  // and failure becomes an error.
  PQreset(c_.get());
  if (!Bagli()) {
    return Hata::Yeni("relay: PostgreSQL bağlantısı yeniden kurulamadı: " + sondakiSatirsiz(PQerrorMessage(c_.get())));
  }
  return {};
}

Beklenen<Sonuc> Baglanti::sonucAl(pg_result* ham, std::string_view islem) {
  // The result is wrapped immediately so it is freed on the error paths too.
  Sonuc s(ham);
  const ExecStatusType durum = PQresultStatus(ham);
  // A null result, from memory exhaustion or a lost link, counts as a failure.
  if (ham != nullptr && (durum == PGRES_COMMAND_OK || durum == PGRES_TUPLES_OK)) return s;
  const char* kod = ham != nullptr ? PQresultErrorField(ham, PG_DIAG_SQLSTATE) : nullptr;
  Hata h = Hata::Yeni("relay: PostgreSQL: " + std::string(islem) + ": " + sondakiSatirsiz(PQerrorMessage(c_.get())));
  // SQLSTATE 23505 is turned into a conflict that wraps ErrCakisma, and the libpq text is kept in
  // the message.
  if (kod != nullptr && std::strcmp(kod, kBenzersizlikIhlali) == 0) return Hata::Sar("", ErrCakisma(), ": " + h.Metin());
  return h;
}

Beklenen<Sonuc> Baglanti::Calistir(const char* sql, const Parametreler& p) {
  // The statement is refused before the connection is touched.
  if (p.nulVar_) return Hata::Yeni("relay: PostgreSQL: metin NUL karakteri içeriyor");
  if (Hata h = hazirla()) return h;
  std::vector<const char*> degerler;
  std::vector<int> boylar;
  degerler.reserve(p.degerler_.size());
  for (const auto& d : p.degerler_) {
    degerler.push_back(d ? d->data() : nullptr);
    boylar.push_back(d ? static_cast<int>(d->size()) : 0);
  }
  // Parameter types are left to the server to infer. The final 0 requests text results, which the
  // Sonuc readers expect.
  pg_result* r = PQexecParams(c_.get(), sql, static_cast<int>(degerler.size()), nullptr, degerler.data(),
                              boylar.data(), p.bicimler_.data(), 0);
  return sonucAl(r, "yürütülemedi");
}

Hata Baglanti::Komut(const char* sql) {
  if (Hata h = hazirla()) return h;
  // PQexec runs SQL without parameters, as BEGIN, COMMIT and ROLLBACK need.
  auto s = sonucAl(PQexec(c_.get(), sql), "yürütülemedi");
  return s ? Hata() : s.hata();
}

Beklenen<std::string> Baglanti::TekMetin(const char* sql, const Parametreler& p) {
  auto s = Calistir(sql, p);
  if (!s) return s.hata();
  // No rows read as an empty string, which cannot be told apart from an empty text value.
  return s->Satirlar() > 0 ? s->Metin(0, 0) : std::string();
}

Beklenen<Islem> Islem::Baslat(Baglanti& b) {
  if (Hata h = b.Komut("BEGIN")) return h;
  return Islem(&b);
}

Islem::~Islem() {
  // When the link is down the rollback is skipped, since PostgreSQL ends an open transaction when
  // its connection drops. A rollback error is ignored.
  if (b_ != nullptr && b_->Bagli()) (void)b_->Komut("ROLLBACK");
}

Hata Islem::Onayla() {
  if (b_ == nullptr) return Hata::Yeni("relay: PostgreSQL: işlem zaten bitti");
  if (!b_->Bagli()) return Hata::Yeni("relay: PostgreSQL: bağlantı işlemin ortasında koptu");
  Hata h = b_->Komut("COMMIT");
  b_ = nullptr;  // a failed COMMIT has ended the transaction too
  return h;
}

bool AdresMi(std::string_view metin) {
  // Both URL schemes that libpq accepts are recognized, by prefix only.
  return metin.substr(0, 13) == "postgresql://" || metin.substr(0, 11) == "postgres://";
}

std::string AdresOzeti(const std::string& adres) {
  char* hata = nullptr;
  // On failure libpq allocates an error message, which is freed unused.
  PQconninfoOption* secenekler = PQconninfoParse(adres.c_str(), &hata);
  if (secenekler == nullptr) {
    PQfreemem(hata);
    return "okunamayan adres";
  }
  std::string host, port, db;
  for (PQconninfoOption* o = secenekler; o->keyword != nullptr; ++o) {
    // A null value means the option was not given.
    if (o->val == nullptr) continue;
    if (std::strcmp(o->keyword, "host") == 0) host = o->val;
    if (std::strcmp(o->keyword, "port") == 0) port = o->val;
    if (std::strcmp(o->keyword, "dbname") == 0) db = o->val;
  }
  PQconninfoFree(secenekler);
  std::string ozet = "host=" + (host.empty() ? std::string("(yerel)") : host);
  if (!port.empty()) ozet += " port=" + port;
  return ozet + " veritabani=" + (db.empty() ? std::string("(varsayılan)") : db);
}

}  // namespace yorvel::relay::pg
