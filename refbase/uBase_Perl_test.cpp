// Tests of the Perl tables: functions with their themes and call forms, special
// variables, XS keywords and the C interface, their quoted rows, line counts, lookups and
// the fill in two routines with the release of the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

// Works for any record with a Description list. The lists must exist, since the pointers are
// followed without a check, so it can be called only between a fill and the matching free.
template <class T>
int LinesIn(const T* Table, int32_t Count, int* Longest = nullptr) {
  int N = 0, Max = 0;
  for (int32_t I = 0; I < Count; ++I) {
    N += Table[I].Description->GetCount();
    Max = std::max(Max, Table[I].Description->GetCount());
  }
  // Callers that need only the sum leave the pointer out.
  if (Longest) *Longest = Max;
  return N;
}

// The tests of this fixture share one fill of the global tables and only read them.
class Perl : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The counting pump must be set before the fills,
  // or their message passes would go to the default pump and not be counted.
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    Passes = 0;
    FillPerlFuncs1();
    FillPerlFuncs2();
    FillPerlVars();
    FillPerlKeywords();
    FillPerlAPI();
    // Kept apart because Passes is shared and is set back to zero elsewhere, while the total of
    // this fill is checked in a test that runs later.
    FillPasses = Passes;
  }
  // Puts the default pump back for later suites; the tables stay filled.
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  static int FillPasses;
};
int Perl::FillPasses = 0;

// Each function as name:theme, the theme numbered in the order of its first entry.
const char* const Functions =
    "abs:1 accept:2 alarm:3 atan2:1 bind:2 binmode:4 bless:5 caller:6 chdir:7 chmod:7 chomp:8 "
    "chop:8 chown:7 chr:8 chroot:7 closedir:4 close:4 connect:2 cos:1 crypt:8 dbmclose:4 "
    "dbmopen:4 defined:5 delete:9 endgrent:10 endhostent:10 endnetent:10 endprotoent:11 "
    "endpwent:10 endservent:11 eof:4 eval:6 exec:3 exists:9 exit:6 exp:1 fcntl:7 flock:4 fork:3 "
    "format:4 formline:5 getc:4 glob:7 gmtime:12 grep:13 hex:8 keys:9 import:14 index:8 int:1 "
    "ioctl:7 join:13 keys:9 kill:3 lcfirst:8 lc:8 length:8 link:7 listen:2 local:14 "
    "localtime:12 log:1 lstat:7 map:13 mkdir:7 msgctl:15 msgget:15 msgrcv:15 msgsnd:15 no:16 "
    "oct:8 opendir:7 open:7 ord:8 pack:17 pipe:18 pop:5 pos:19 print:4 printf:4 push:18 "
    "quotemeta:19 rand:1 readdir:4 read:4 readlink:7 recv:2 ref:16 rename:7 require:5 reset:5 "
    "reverse:13 rewinddir:4 rindex:8 rmdir:7 scalar:5 seekdir:4 seek:4 select:4 semctl:15 "
    "semget:15 semop:15 send:2 setgrent:10 sethostent:11 setnetent:11 setpgrp:3 setpriority:3 "
    "setprotoent:11 setpwent:10 setservent:11 setsockopt:2 shift:18 shmctl:15 shmget:15 "
    "shmread:15 shmwrite:15 shutdown:2 sin:1 sleep:3 socket:2 socketpair:2 sort:13 splice:18 "
    "split:19 sprintf:8 sqrt:1 srand:1 stat:7 study:19 substr:8 symlink:7 syscall:4 sysread:17 "
    "system:3 syswrite:17 telldir:4 tell:4 tie:16 time:12 times:3 truncate:4 ucfirst:8 uc:8 "
    "umask:7 undef:5 unlink:7 unpack:13 unshift:18 untie:16 use:14 utime:7 values:9 vec:17 "
    "wait:3 waitpid:3 wantarray:6 warn:4 write:5 getgrent:10 getgrgid:10 getgrnam:10 "
    "gethostbyaddr:11 gethostbyname:11 gethostent:11 getlogin:10 getnetbyaddr:11 "
    "getnetbyname:11 getnetent:11 getpeername:2 getpgrp:5 getppid:5 getpriority:3 "
    "getprotobyname:11 getprotobynumber:11 getprotoent:11 getpwent:10 getpwnam:10 getpwuid:10 "
    "getservbyname:11 getservbyport:11 getservent:11 getsockname:2 getsockopt:2";

// Compares the table with the list above, entry by entry, then checks the size of each theme and
// the order in which the themes turn up.
TEST_F(Perl, FunctionsInOrderWithTheirThemes) {
  // One pass per entry and table gives 543. FillPerlFuncs2 adds nothing to the sum, because the
  // 184 lists of the functions are created by the first routine.
  EXPECT_EQ(FillPasses, 184 + 77 + 20 + 262);
  // A theme's number in the list above is its position here plus one, so inserting a row shifts
  // the numbers after it. The counts add up to 184.
  const std::vector<std::pair<const char*, int>> Themes = {
      {"Числовые функции", 10},
      {"Сетевые соединения", 13},
      {"Работа с процессами", 12},
      {"Функции ввода-вывода", 22},
      {"Разнородные функции", 11},
      {"Выполнение программы", 4},
      {"Файлы и каталоги", 20},
      {"Операции со строками", 16},
      {"Работа хэш-массивами", 5},
      {"Работа с пользователями", 13},
      {"Сетевые службы", 18},
      {"Работа со временем", 3},
      {"Работа со списками", 6},
      {"Зона видимости", 3},
      {"Межпроцессное взаимодействие", 11},
      {"Модули Perl", 4},
      {"Данные фикс. длины", 4},
      {"Работа с массивами", 5},
      {"Регулярные выражения", 4},
  };
  std::vector<std::string> Captions;
  std::map<std::string, int> Count;
  const std::vector<std::string> Items = Words(Functions);
  // Must stop the test on a mismatch, because the loop below indexes Items up to PerlFuncCount.
  ASSERT_EQ(Items.size(), size_t(PerlFuncCount));
  for (int I = 0; I < PerlFuncCount; ++I) {
    const std::string& Item = Items[I];
    // "abs:1" splits at position 3 into the name "abs" and the number 1, which selects Themes[0].
    const size_t Colon = Item.rfind(':');
    const TPerlFuncs& F = PerlFuncTable[I];
    EXPECT_EQ(F.Name, Item.substr(0, Colon)) << I;
    const int Theme = std::stoi(Item.substr(Colon + 1));
    // The source literals are converted first, since the table holds Windows-1251 bytes.
    EXPECT_EQ(F.Category, Cp1251(Themes[Theme - 1].first)) << F.Name;
    ++Count[F.Category];
  }
  // Reading Count with a caption that never occurred would insert it with 0, which the comparison
  // then reports.
  for (const auto& [Caption, N] : Themes) EXPECT_EQ(Count[Cp1251(Caption)], N) << Caption;
  // After the loop above the 19 expected captions are present as keys, so any larger size means
  // that some entry has a caption outside the list.
  EXPECT_EQ(Count.size(), 19u);
  // The themes first appear in the order they are numbered.
  int Next = 0;
  // Next moves on only when an entry has the caption awaited. Entries 0 to 2 (themes 1, 2, 3) take
  // it to 3, "atan2" and "bind" leave it there, and "binmode" with theme 4 takes it to 4. The
  // bound keeps the index valid once the last theme has been met.
  for (const auto& E : PerlFuncTable)
    if (Next < 19 && E.Category == Cp1251(Themes[Next].first)) ++Next;
  EXPECT_EQ(Next, 19);
}

// A call form is either the bare name or the name, a blank and arguments in parentheses; no third
// form is accepted.
TEST_F(Perl, FunctionCallFormsAndDescriptions) {
  int Bare = 0;
  for (const auto& F : PerlFuncTable) {
    if (F.Syntax == F.Name) {
      ++Bare;
      continue;
    }
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test
    // that does not search the rest of the text.
    EXPECT_EQ(F.Syntax.rfind(F.Name + " (", 0), 0u) << F.Syntax;
    EXPECT_EQ(F.Syntax.back(), ')') << F.Syntax;
  }
  // The other 160 entries went through the two checks on parentheses above.
  EXPECT_EQ(Bare, 24);
  for (const char* Name : {"time", "fork", "wantarray"}) EXPECT_EQ(PerlFuncTable[IndexOfPerlFunc(Name)].Syntax, Name);
  EXPECT_EQ(PerlFuncTable[IndexOfPerlFunc("index")].Syntax, "index (STR, SUBSTR, [POSITION])");
  EXPECT_EQ(PerlFuncTable[IndexOfPerlFunc("alarm")].Syntax, "alarm ([SECOND])");
  const TPerlFuncs& Accept = PerlFuncTable[1];
  EXPECT_EQ(Accept.Name, "accept");
  EXPECT_EQ(Accept.Syntax, "accept (NEWSOCKET, GENERICSOCKET)");
  EXPECT_EQ(Accept.Category, Cp1251("Сетевые соединения"));
  // The sentence is stored as two lines, and the second begins with a blank. Line breaks and
  // leading blanks are part of the expected data.
  EXPECT_EQ(LinesOf(Accept.Description.get()),
            (std::vector<std::string>{
                Cp1251("  Функция accept предназначена для приема входящих сетевых соединений в формате BSD Socket. "
                       "Функция работает аналогично системному вызову accept. В случае успешного завершения функция "
                       "возвращает адрес соединения в упакованном формате,"),
                Cp1251(" а в противном случае - false.")}));
  // Fixed positions guard the order of the rows, which the split at entry 71 and the first-match
  // lookup both depend on; this one lies in the second part.
  EXPECT_EQ(PerlFuncTable[139].Name, "time");
  EXPECT_EQ(PerlFuncTable[139].Syntax, "time");
  EXPECT_EQ(PerlFuncTable[139].Category, Cp1251("Работа со временем"));
  // "keys" stands twice with the same form and theme; the first match is entry 46.
  EXPECT_EQ(PerlFuncTable[46].Name, "keys");
  EXPECT_EQ(PerlFuncTable[52].Name, "keys");
  EXPECT_EQ(PerlFuncTable[46].Syntax, PerlFuncTable[52].Syntax);
  EXPECT_EQ(PerlFuncTable[46].Category, PerlFuncTable[52].Category);
  // The descriptions differ, so it matters to the reader which of the two entries a lookup
  // returns.
  EXPECT_NE(LinesOf(PerlFuncTable[46].Description.get()), LinesOf(PerlFuncTable[52].Description.get()));
  // Covers two rules at once: the word is lowered before the comparison, and the scan stops at 46
  // without reaching 52.
  EXPECT_EQ(IndexOfPerlFunc("KEYS"), 46);
  int Longest = 0;
  // The sum over all 184 entries notices a line lost or added anywhere, even in entries whose text
  // is not quoted in this test.
  EXPECT_EQ(LinesIn(PerlFuncTable, PerlFuncCount, &Longest), 975);
  EXPECT_EQ(Longest, 107);
}

TEST_F(Perl, SpecialVariables) {
  // The raw string lets the double quote stand among the names as an ordinary word. The lambda
  // gathers the table's names, so that one comparison covers their number, order and spelling.
  EXPECT_EQ(
      Words(
          R"v(ARG _ 1 2 3 4 5 6 7 8 9 MATCH & PREMATCH ` POSTMATCH 0 LAST_PAREN_MATCH + MULTILINE_MATCHING * INPUT_LINE_NUMBER . INPUT_RECORD_SEPARATOR / OUTPUT_AUTOFLUSH | OUTPUT_FIELD_SEPARATOR OUTPUT_RECORD_SEPARATOR ORS LIST_SEPARATOR " SUBSCRIPT_SEPARATOR ; OFMT # FORMAT_PAGE_NUMBER % FORMAT_LINES_PER_PAGE = FORMAT_LINES_LEFT - FORMAT_NAME ~ FORMAT_TOP_NAME ^ FORMAT_LINE_BREAK_CHARACTERS : FORMAT_FORMFEED ^L ACCUMULATOR ^A CHILD_ERROR ? OS_ERROR ! EXTENDED_OS_ERROR ^E EVAL_ERROR @ PROCESS_ID $ REAL_USER_ID < EFFECTIVE_USER_ID > REAL_GROUP_ID ( EFFECTIVE_GROUP_ID ) PROGRAM_NAME PERL_VERSION ] DEBUGGING ^D WARNING ^W)v"),
      [] {
        std::vector<std::string> R;
        for (const auto& V : PerlVarTable) R.push_back(V.Name);
        return R;
      }());
  int Longest = 0;
  EXPECT_EQ(LinesIn(PerlVarTable, PerlVarCount, &Longest), 137);
  // Only an upper bound, unlike the exact maximum checked for the functions.
  EXPECT_LE(Longest, 12);
  const std::vector<std::string> One = {
      Cp1251("Содержит вложенный шаблон, найденный в ходе последней операции сопоставления. При этом не "
             "рассматриваются сопоставления, которые были сделаны в уже покинутых вложенных блоках.")};
  EXPECT_EQ(PerlVarTable[2].Name, "1");
  // Entries 2 to 10 are the variables "1" to "9", so the digit is the index less one; the nine
  // share the same single line.
  for (int I = 2; I <= 10; ++I) EXPECT_EQ(LinesOf(PerlVarTable[I].Description.get()), One) << I;
  // An English name and the short name that follows share one description.
  const std::vector<std::pair<int, int>> Pairs = {{0, 1}, {11, 12}, {13, 14}, {28, 29}, {23, 24}, {75, 76}};
  for (const auto& [Long, Short] : Pairs)
    EXPECT_EQ(LinesOf(PerlVarTable[Long].Description.get()), LinesOf(PerlVarTable[Short].Description.get()))
        << PerlVarTable[Long].Name;
  EXPECT_EQ(PerlVarTable[IndexOfPerlVar("|")].Name, "|");
  // The long name is entry 25 and the sign "|" entry 26. Upper-casing does not change the sign, so
  // it can be looked up as typed.
  EXPECT_EQ(IndexOfPerlVar("|"), IndexOfPerlVar("OUTPUT_AUTOFLUSH") + 1);
  // Typed in lower case, the word matches only because the lookup upper-cases it.
  EXPECT_EQ(IndexOfPerlVar("input_record_separator"), 23);
}

TEST_F(Perl, XsKeywords) {
  // The order matters as well as the names, since the entry at index 2 is quoted further down.
  EXPECT_EQ(Words("MODULE PACKAGE PREFIX OUTPUT CODE INIT NO_INIT PREINIT SCOPE INPUT PPCODE REQUIRE CLEANUP BOOT "
                  "VERSIONCHECK PROTOTYPES PROTOTYPE ALIAS INCLUDE CASE"),
            [] {
              std::vector<std::string> R;
              for (const auto& K : PerlKeywordTable) R.push_back(K.Name);
              return R;
            }());
  int Longest = 0;
  // 43 lines over 20 keywords, so some have more than one; PREFIX below has two.
  EXPECT_EQ(LinesIn(PerlKeywordTable, PerlKeywordCount, &Longest), 43);
  EXPECT_LE(Longest, 3);
  EXPECT_EQ(PerlKeywordTable[2].Name, "PREFIX");
  EXPECT_EQ(LinesOf(PerlKeywordTable[2].Description.get()),
            (std::vector<std::string>{
                Cp1251("Ключевое слово PREFIX назначает префиксы, которые должны быть автоматически удалены из имен "
                       "функций Perl."),
                Cp1251("Это ключевое слово должно непосредственно следовать за PACKAGE. Если же PACKAGE не "
                       "используется, то PREFIX должен указываться сразу же после ключевого слова MODULE.")}));
  EXPECT_EQ(IndexOfPerlKeyword("prefix"), 2);
}

// Checks the names in order, sorts the declarations into three forms by their text alone, and then
// looks at a few rows and at lookups that ignore letter case.
TEST_F(Perl, ExtensionInterface) {
  EXPECT_EQ(
      Words(
          "avfill av_clear av_extend av_fetch av_len av_make av_pop av_push av_shift av_store av_undef av_unshift "
          "CLASS copy croak cvstash DBsingle DBsub DBtrace dMARK dORIGMARK dowarn dSP dxsargs dxsi32 enter extend "
          "FREETMPS G_ARRAY G_DISCARD G_EVAL gimme G_NOARGS G_SCALAR gv_fetchmeth gv_fetchmethod gv_stashpv gv_stashsv "
          "gvsv he_delayfree HEF_SVKEY he_free hehash hekey heklen hepv hesvkey hesvkey_force hesvkey_set heval "
          "hv_clear hv_delete hv_delete_ent hv_exists hv_exists_ent hv_fetch hv_fetch_ent hv_iterinit hv_iterkey "
          "hv_iterkeysv hv_iternext hv_iternextsv hv_iterval hv_magic hvname hv_store hv_store_ent hv_undef isalnum "
          "isalpha isdigit islower isspace isupper items ix LEAVE MARK mg_clear mg_copy mg_find mg_free mg_get mg_len "
          "mg_magical mg_set move na new newc newz newav newhv newrv_inc newrv_noinc newsv newsviv newsvnv newsvpv "
          "newsvrv newsvsv newXS newXSproto Nullav Nullcv Nullch Nullhv Nullsv ORIGMARK perl_alloc perl_call_argv "
          "perl_call_method perl_call_pv perl_call_sv perl_construct perl_destruct perl_eval_sv perl_free perl_get_av "
          "perl_get_cv perl_get_hv perl_get_sv perl_parse perl_require_pv perl_run popi popl popp popn pops pushmark "
          "pushi pushn pushp pushs putback renew renewc RETVAL safefree safemalloc saferealloc savepv savepvn savetmps "
          "SP spagain st streq strge strgt strle strlt strne strneq strnne sv_2mortal sv_bless sv_catpv sv_catpvn "
          "sv_catsv sv_cmp svcur svcur_set sv_dec svend sv_eq svgrow sv_grow sv_inc sviok sviok_off sviok_on "
          "sviok_only sviokp sv_isa sviv sv_isobject svivx svlen sv_len sv_magic sv_mortalcopy svok sv_newmortal sv_no "
          "svniok svniok_off svniokp svnok svnok_off svnok_on svnok_only svnokp svnv svnvx svpok svpok_off svpok_on "
          "svpok_only svpokp svpv svpvx svrefcnt svrefcnt_dec svrefcnt_inc svrok svrok_off svrok_on svrv sv_setiv "
          "sv_setnv sv_setpv sv_setpvn sv_setref_iv sv_setref_nv sv_setref_pv sv_setref_pvn sv_setsv svstash SVt_IV "
          "SVt_PV SVt_PVAV SVt_PVCV SVt_PVHV SVt_PVMG SVt_NV svtrue svtype svtype svupgrade sv_upgrade sv_undef "
          "sv_unref sv_usepvn sv_yes THIS tolower toupper warn xpushi xpushn xpushp xpushs xs xsreturn xsreturn_empty "
          "xsreturn_iv xsreturn_no xsreturn_nv xsreturn_pv xsreturn_undef xsreturn_yes xst_miv xst_mnv xst_mno xst_mpv "
          "xst_mundef xst_myes xs_version xs_version_bootcheck zero"),
      [] {
        std::vector<std::string> R;
        for (const auto& A : PerlAPITable) R.push_back(A.Name);
        return R;
      }());
  int Proto = 0, Vars = 0, Macros = 0;
  for (const auto& A : PerlAPITable) {
    // The "var " prefix is tested first, then the parenthesis; whatever has neither falls to the
    // last branch. "void Croak" is counted there, although its text starts with a return type.
    if (A.Syntax.rfind("var ", 0) == 0) {
      ++Vars;
      // A parenthesis here would mean that a prototype had been counted as a variable because of
      // its first word.
      EXPECT_EQ(A.Syntax.find('('), std::string::npos) << A.Syntax;
    } else if (A.Syntax.find('(') != std::string::npos) {
      ++Proto;
    } else {
      ++Macros;
    }
  }
  // The three counts add up to the 262 entries: 192 + 42 + 28.
  EXPECT_EQ(Proto, 192);
  EXPECT_EQ(Vars, 42);
  EXPECT_EQ(Macros, 28);
  int Longest = 0;
  EXPECT_EQ(LinesIn(PerlAPITable, PerlAPICount, &Longest), 295);
  EXPECT_LE(Longest, 4);
  struct Row {
    int Index;
    const char* Name;
    const char* Syntax;
    const char* Line;
  };
  // One row for each of the three forms, in the order prototype, variable, and text without
  // parentheses.
  const Row Rows[] = {
      {1, "av_clear", "void av_clear (av* ar)", "Очищает массив, превращая его в пустой."},
      {28, "G_ARRAY", "var G_ARRAY", "Используется для обозначения списочного контекста."},
      {14, "croak", "void Croak",
       "Оболочка функции die, используемая внутри функций XSUB. Применяется аналогично функции printf."},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(PerlAPITable[R.Index].Name, R.Name);
    // The declaration keeps its own letter case, "Croak" against the name "croak"; lookups compare
    // the name alone.
    EXPECT_EQ(PerlAPITable[R.Index].Syntax, R.Syntax);
    EXPECT_EQ(LinesOf(PerlAPITable[R.Index].Description.get()), std::vector<std::string>{Cp1251(R.Line)});
  }
  // Two neighbouring entries share the name "svtype": the first is a prototype and the second a
  // variable. The lookup returns 228, so 229 can be reached only by index.
  EXPECT_EQ(PerlAPITable[228].Syntax, "svtype svtype (sv* sv)");
  EXPECT_EQ(PerlAPITable[229].Syntax, "var svtype");
  EXPECT_EQ(IndexOfPerlAPI("svtype"), 228);
  // The stored name is "RETVAL", so this match needs the stored side lowered as well as the word.
  EXPECT_EQ(PerlAPITable[IndexOfPerlAPI("retval")].Syntax, "var RETVAL");
  EXPECT_EQ(IndexOfPerlAPI("NEWSVIV"), IndexOfPerlAPI("newsviv"));
  EXPECT_EQ(PerlAPITable[IndexOfPerlAPI("newsviv")].Syntax, "sv* newsviv (iv i)");
}

// Does not use the fixture, so nothing is filled for it beforehand. It goes through fill, free and
// refill, and counts message passes at each stage.
TEST(PerlLifecycle, OneFillInTwoRoutinesAndFourFrees) {
  // Each test may run alone in its own process: fill every table this test frees.
  FillPerlVars();
  FillPerlKeywords();
  FillPerlAPI();
  SetReferenceMessagePump(&CountPass);
  FillPerlFuncs1();
  FillPerlFuncs2();
  FreePerlFuncs();
  // Freeing leaves the names in place. Without this step, names from the earlier fill could pass
  // for the work of the routine under test.
  for (auto& F : PerlFuncTable) F.Name.clear();
  Passes = 0;
  FillPerlFuncs1();
  // The count is 184 although this routine fills only 71 entries, because the lists are created
  // for the whole table.
  EXPECT_EQ(Passes, PerlFuncCount);  // every list is created by the first routine
  int Lists = 0;
  for (const auto& F : PerlFuncTable) Lists += F.Description ? 1 : 0;
  EXPECT_EQ(Lists, PerlFuncCount);
  // Entry 70 is the last of the first range, and entry 71 still has the name cleared above;
  // together they fix the place of the cut.
  EXPECT_EQ(PerlFuncTable[70].Name, "oct");
  EXPECT_TRUE(PerlFuncTable[71].Name.empty());
  Passes = 0;
  FillPerlFuncs2();
  // The second routine creates no lists and so gives the window system no chance to process
  // messages.
  EXPECT_EQ(Passes, 0);
  EXPECT_EQ(PerlFuncTable[71].Name, "opendir");
  EXPECT_EQ(PerlFuncTable[183].Name, "getsockopt");
  Passes = 0;
  FreePerlFuncs();
  FreePerlVars();
  FreePerlKeywords();
  FreePerlAPI();
  // Releasing costs as many passes as the full fill did, 543, one per entry and table.
  EXPECT_EQ(Passes, 184 + 77 + 20 + 262);
  Lists = 0;
  for (const auto& F : PerlFuncTable) Lists += F.Description ? 1 : 0;
  for (const auto& F : PerlVarTable) Lists += F.Description ? 1 : 0;
  for (const auto& F : PerlKeywordTable) Lists += F.Description ? 1 : 0;
  for (const auto& F : PerlAPITable) Lists += F.Description ? 1 : 0;
  // A released list leaves its pointer null, so the sum counts any list that a free routine
  // missed.
  EXPECT_EQ(Lists, 0);
  EXPECT_EQ(PerlAPITable[1].Name, "av_clear");  // the texts stay
  // Leaves the Perl tables filled again, since code that reads Description after the frees would
  // follow a null pointer.
  FillPerlFuncs1();
  FillPerlFuncs2();
  FillPerlVars();
  FillPerlKeywords();
  FillPerlAPI();
  // Comes after the refill, so that its passes still go to the counter and not to the
  // application's message processing.
  SetReferenceMessagePump(nullptr);
}

}  // namespace
