// Tests of the ASP, server-side include and curl tables: every entry in order with its
// group, the quoted rows, the call forms of the curl options and the lookups.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

// Fills the three global tables once for the whole suite and then compares them with expected rows
// written out here. The tests only read the tables, so they can run in any order after the set-up.
// ASP entries are checked in full, SSI and curl entries by name, group and form, with a few rows
// quoted in full. Expected Cyrillic text goes through Cp1251 before it is compared with the stored
// strings, while plain ASCII names are compared directly.
class ServerTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    // Zeroed before the fills and copied after them, so FillPasses covers these three calls and
    // nothing that ran earlier.
    Passes = 0;
    FillASP();
    FillSSI();
    FillCurl();
    FillPasses = Passes;
  }
  // The pump setting outlives the suite, so it is cleared here and later suites don't inherit
  // CountPass.
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  static int FillPasses;
};
int ServerTables::FillPasses = 0;

TEST_F(ServerTables, AspTableWhole) {
  EXPECT_EQ(FillPasses, 0);  // no lists, no message passes
  struct Row {
    const char* Category;
    const char* Name;
    const char* Description;
  };
  const Row Rows[] = {
      {"Директивы", "codepage", "Используемая кодовая страница"},
      {"Директивы", "enablesessionstate",
       "Определяет статус сессии. Определение сессии в скрипте используется для предохранения пользователя от "
       "просмотра конкретной страницы сети посредством COOKIES"},
      {"Директивы", "lcid", "Используется для определения региональных параметров, используемых ASP-скриптом"},
      {"Директивы", "transaction",
       "При объявлении транзакции все объекты и команды скрипта выполняются в пределах одной транзакции"},
      {"Директивы", "language", "Язык скрипта"},
      {"Объекты", "server", "Сервер"},
      {"Объекты", "objectcontent", "Содержание объекта"},
      {"Объекты", "application", "Приложение"},
      {"Объекты", "session", "Сессия"},
      {"Объекты", "request", "Запрос"},
      {"Объекты", "response", "Ответ"},
  };
  // A fatal check, because the loop below indexes Rows by table position and would run past its
  // end if the table were longer.
  ASSERT_EQ(std::size(Rows), size_t(ASPCount));
  for (int I = 0; I < ASPCount; ++I) {
    EXPECT_EQ(ASPTable[I].Category, Cp1251(Rows[I].Category)) << I;
    EXPECT_EQ(ASPTable[I].Name, Rows[I].Name);
    EXPECT_EQ(ASPTable[I].Description, Cp1251(Rows[I].Description)) << I;
  }
  // The capital R shows that the word is lowered first: the stored name is "response", the last of
  // the eleven rows.
  EXPECT_EQ(IndexOfASP("Response"), 10);
}

// Checks the SSI table as three consecutive runs of entries, one for each category. The name
// "break" occurs in two of them, as entry 0 and as entry 33.
TEST_F(ServerTables, SsiGroupsAndTheTwoBreaks) {
  struct Group {
    // Both ends are inclusive, so a group holds Last - First + 1 names: 0 to 14 is 15 names, 15 to
    // 30 is 16 and 31 to 85 is 55.
    int First, Last;
    const char* Category;
    const char* Names;
  };
  const Group Groups[] = {
      {0, 14, "Команды", "break config counter echo email exec flastmod fsize goto hide if include label odbc show"},
      {15, 30, "Параметры",
       "cgi charset cmd display errmsg file newrandom operator piservice script sizefmt timefmt value var variable "
       "virtual"},
      {31, 85, "Переменные",
       "accept_language auth_type break cc cmdecho cmdpostfix cmdprefix connect content_length content_type date_gmt "
       "date_local debug document_name document_url error errorbreak format forwarded from fromaddress fromhost "
       "gateway_interface http_accept http_cookie http_referer http_user_agent id inreplyto last_modified message "
       "onerr path_info path_translated print printbreak query_string query_string_unescaped referer remote_addr "
       "remote_host remote_ident remote_user replyto request_method script_name sender server_name server_port "
       "server_protocol server_software statement subject toaddress tohost"},
  };
  for (const Group& G : Groups) {
    const std::vector<std::string> Names = Words(G.Names);
    // Stops the test if the list and the range disagree, since Names is indexed from the range
    // below.
    ASSERT_EQ(int(Names.size()), G.Last - G.First + 1) << G.Category;
    for (int I = G.First; I <= G.Last; ++I) {
      // Table positions are turned into list positions by subtracting First: entry 33 is Names[33
      // - 31], the third variable, "break".
      EXPECT_EQ(SSITable[I].Name, Names[I - G.First]);
      EXPECT_EQ(SSITable[I].Category, Cp1251(G.Category)) << I;
      EXPECT_FALSE(SSITable[I].Description.empty()) << I;
    }
  }
  EXPECT_EQ(SSITable[33].Name, "break");
  EXPECT_EQ(IndexOfSSI("BREAK"), 0);  // the command, not the variable
}

// Each option as option:group, the groups numbered in the order of their first entry.
const char* const CurlOptions =
    "-a:1 --append:1 -A:2 --user-agent:2 --anyauth:2 -b:2 --cookie:2 -B:3 --use-ascii:3 "
    "--basic:2 --ciphers:4 --compressed:2 --connect-timeout:3 -c:3 --cookie-jar:3 -C:3 "
    "--continue-at:3 --create-dirs:3 --crlf:1 -d:2 --data:2 --data-ascii:2 --data-binary:2 "
    "--digest:2 --disable-eprt:1 --disable-epsv:1 -D:3 --dump-header:3 -e:2 --referer:2 "
    "--environment:3 --egd-file:5 -E:5 --cert:5 --cert-type:4 --cacert:5 --capath:5 -f:2 "
    "--fail:2 --ftp-create-dirs:1 --ftp-pasv:1 --ftp-ssl:1 -F:2 --form:2 -g:3 --globoff:3 -G:3 "
    "--get:3 -h:3 --help:3 -H:2 --header:2 -i:2 --include:2 --interface:3 -I:2 --head:2 -j:2 "
    "--junk-session-cookies:2 -k:4 --insecure:4 --key:4 --key-type:4 --krb4:1 -K:3 --config:3 "
    "--limit-rate:3 -l:1 --list-only:1 -L:2 --location:2 --location-trusted:2 --max-filesize:3 "
    "-m:3 --max-time:3 -M:3 --manual:3 -n:3 --netrc:3 --netrc-optional:3 --negotiate:2 -N:3 "
    "--no-buffer:3 --ntlm:2 -o:3 --output:3 -O:3 --remote-name:3 --pass:4 --proxy-basic:3 "
    "--proxy-digest:3 --proxy-ntlm:3 -p:3 --proxytunnel:3 -P:1 --ftp-port:1 -q:3 -Q:1 --quote:1 "
    "--random-file:5 -r:2 --range:2 -R:3 --remote-time:3 --retry:3 --retry-delay:3 "
    "--retry-max-time:3 -s:3 --silent:3 -S:3 --show-error:3 --socks:3 --stderr:3 "
    "--tcp-nodelay:3 -t:3 --telnet-option:3 -T:3 --upload-file:3 --trace:3 --trace-ascii:3 -u:3 "
    "--user:3 -U:3 --proxy-user:3 --url:3 -v:3 --verbose:3 -V:3 --version:3 -w:3 --write-out:3 "
    "-x:3 --proxy:3 -X:1 --request:1 -y:3 --speed-time:3 -Y:3 --speed-limit:3 -z:2 "
    "--time-cond:2 --max-redirs:3";

// Walks the table beside CurlOptions, which fixes the order, then checks how each short option
// agrees with the long one after it. Totals are counted on the way and compared at the end.
TEST_F(ServerTables, CurlOptionsInOrderWithTheirForms) {
  // The position plus one is the group number used in CurlOptions, so a new group goes at the end
  // or the numbers there must change.
  const char* const Captions[] = {"FTP", "HTTP", "Разное", "SSL", "HTTPS"};
  const std::vector<std::string> Items = Words(CurlOptions);
  ASSERT_EQ(Items.size(), size_t(CurlCount));
  std::map<std::string, int> PerGroup;
  int Short = 0, Long = 0, Bare = 0, WithArgument = 0;
  for (int I = 0; I < CurlCount; ++I) {
    const TCurl& O = CurlTable[I];
    // Splits an item at its last colon: "--append:1" gives the option "--append" and group 1,
    // which becomes Captions[0], "FTP".
    const size_t Colon = Items[I].rfind(':');
    EXPECT_EQ(O.Option, Items[I].substr(0, Colon)) << I;
    EXPECT_EQ(O.Category, Cp1251(Captions[std::stoi(Items[I].substr(Colon + 1)) - 1])) << O.Option;
    ++PerGroup[O.Category];
    // An option without an argument repeats itself as its syntax. Otherwise the syntax must be the
    // option, a space and an argument in angle brackets, as in "-b <name=data>".
    if (O.Syntax == O.Option) {
      ++Bare;
    } else {
      ++WithArgument;
      EXPECT_EQ(O.Syntax.rfind(O.Option + " <", 0), 0u) << O.Syntax;
      EXPECT_EQ(O.Syntax.back(), '>') << O.Syntax;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. Long options
    // need no partner, as --anyauth shows, so the pair is checked from the short side alone.
    if (O.Option.rfind("--", 0) == 0) {
      ++Long;
      continue;
    }
    ++Short;
    // The one short option with no long form: the next entry is -P's neighbour in kind, the short
    // -Q, so the pair checks would fail here.
    if (O.Option == "-q") continue;
    // A short option is followed by its long form with the same group and description.
    ASSERT_LT(I + 1, CurlCount);
    const TCurl& L = CurlTable[I + 1];
    EXPECT_EQ(L.Option.rfind("--", 0), 0u) << O.Option;
    EXPECT_EQ(L.Category, O.Category) << O.Option;
    EXPECT_EQ(L.Description, O.Description) << O.Option;
    // Compares what follows the option in each syntax: "-b <name=data>" and "--cookie <name=data>"
    // both leave " <name=data>", and bare options leave an empty string.
    EXPECT_EQ(L.Syntax.substr(L.Option.size()), O.Syntax.substr(O.Option.size())) << O.Option;
  }
  // The totals must agree with each other: 49 + 93 and 65 + 77 both give 142, and so do the five
  // groups below. Adding an option means changing one number in each of the three splits.
  EXPECT_EQ(Short, 49);
  EXPECT_EQ(Long, 93);
  EXPECT_EQ(Bare, 65);
  EXPECT_EQ(WithArgument, 77);
  // PerGroup is keyed by the stored category bytes, so the Cyrillic key has to be converted too.
  // The ASCII captions are the same in both encodings.
  const std::map<std::string, int> Expected = {
      {"FTP", 17}, {"HTTP", 35}, {Cp1251("Разное"), 77}, {"SSL", 7}, {"HTTPS", 6}};
  EXPECT_EQ(PerGroup, Expected);
  EXPECT_EQ(CurlTable[IndexOfCurlOption("A")].Syntax, "-A <agent string>");
  // Only leading dashes are dropped for the lookup, so the one inside "connect-timeout" has to be
  // given.
  EXPECT_EQ(CurlTable[IndexOfCurlOption("connect-timeout")].Syntax, "--connect-timeout <seconds>");
  EXPECT_NE(IndexOfCurlOption("a"), IndexOfCurlOption("A"));
  EXPECT_EQ(CurlTable[IndexOfCurlOption("a")].Option, "-a");
  EXPECT_EQ(CurlTable[IndexOfCurlOption("append")].Option, "--append");
  EXPECT_EQ(IndexOfCurlOption("APPEND"), -1);  // case is kept
}

// The rows quoted word for word in the description of the tables, field by field.
TEST_F(ServerTables, QuotedRowsCarryTheirDescriptions) {
  // One shape serves both tables. Name only labels a failure message, and Syntax stays null for
  // SSI rows, whose loop doesn't read it.
  struct QuotedRow {
    const char* Name;
    const char* Category;
    const char* Key;     // Name of an SSI entry, Option of a curl entry
    const char* Syntax;  // curl only
    const char* Description;
  };
  const QuotedRow SsiRows[] = {
      {"ssi 15 cgi", "Параметры", "cgi", nullptr,
       "Параметр используется для указания имени выполняемого CGI-скрипта на HTTP-сервере"},
      {"ssi 33 break variable", "Переменные", "break", nullptr, "Прерывает передачу HTML-документа пользователю"},
  };
  // Runs parallel to SsiRows: element R is the table position of row R. Rows are reached by
  // position and not by lookup, which matters for "break", where a lookup gives entry 0 and not
  // 33.
  const int SsiEntries[] = {15, 33};
  for (size_t R = 0; R < std::size(SsiRows); ++R) {
    const QuotedRow& Q = SsiRows[R];
    const TSSI& E = SSITable[SsiEntries[R]];
    EXPECT_EQ(E.Category, Cp1251(Q.Category)) << Q.Name;
    EXPECT_EQ(E.Name, Q.Key) << Q.Name;
    EXPECT_EQ(E.Description, Cp1251(Q.Description)) << Q.Name;
  }
  const QuotedRow CurlRows[] = {
      {"curl 5 -b", "HTTP", "-b", "-b <name=data>", "Отправляет данные на HTTP сервер в виде cookie"},
      {"curl 6 --cookie", "HTTP", "--cookie", "--cookie <name=data>", "Отправляет данные на HTTP сервер в виде cookie"},
      {"curl 12 --connect-timeout", "Разное", "--connect-timeout", "--connect-timeout <seconds>",
       "Время ожидания для сервера"},
  };
  // Parallel to CurlRows in the same way, so a row added there needs its position here. Entries 5
  // and 6 are the short and long forms of one option.
  const int CurlEntries[] = {5, 6, 12};
  for (size_t R = 0; R < std::size(CurlRows); ++R) {
    const QuotedRow& Q = CurlRows[R];
    const TCurl& E = CurlTable[CurlEntries[R]];
    EXPECT_EQ(E.Category, Cp1251(Q.Category)) << Q.Name;
    EXPECT_EQ(E.Option, Q.Key) << Q.Name;
    EXPECT_EQ(E.Syntax, Q.Syntax) << Q.Name;
    EXPECT_EQ(E.Description, Cp1251(Q.Description)) << Q.Name;
  }
}

}  // namespace
