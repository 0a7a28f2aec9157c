// The reference base: fixed global tables of records with Russian descriptions of HTML,
// WML, CSS, JavaScript, PHP, VRML, Perl, VBScript, ASP, SSI and curl, with their fill and
// free routines, the three shared value lists, and the lookups the editing aids use.
//
// Every table is filled once at start-up from data compiled into the program (the
// generated arrays of refbase/data/) and only read afterwards; its line lists are
// released at close. Texts are Windows-1251 bytes. The loops that create and release
// line lists let the window system process pending messages once per entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/Strings.h"

// --- Hooks -------------------------------------------------------------------

// What a create or release loop calls once per entry. The default lets the
// application process its pending messages (at most every few milliseconds); tests
// count the calls.
using TRefMessagePump = void (*)();
void SetReferenceMessagePump(TRefMessagePump Pump);  // nullptr: the default
void ReferenceMessagePass();

// Where CreateValueLists takes the screen's font names from. The default copies the
// screen's font list; tests give fixed names.
using TRefFontSource = void (*)(TStrings* Into);
void SetReferenceFontSource(TRefFontSource Source);  // nullptr: the default

// --- Shared value lists ------------------------------------------------------

// The 16 HTML colour names, the digits "0" to "9", and the screen's fonts at the moment
// CreateValueLists ran. The fills copy their lines; no entry refers to them.
extern std::unique_ptr<TStringList> ColorList;
extern std::unique_ptr<TStringList> DigitList;
extern std::unique_ptr<TStringList> FontList;
// The same lists under the names the CSS routines use for them.
inline std::unique_ptr<TStringList>& ColorValueList = ColorList;
inline std::unique_ptr<TStringList>& DigitValueList = DigitList;
inline std::unique_ptr<TStringList>& FontValueList = FontList;

void CreateValueLists();
void FreeValueLists();

// --- HTML and WML tags -------------------------------------------------------

struct THTMLTags {
  std::string Name;                          // upper case, without angle brackets ("IMG", "!--  --")
  std::string Category;                      // one of nine Russian group captions
  std::unique_ptr<TStringList> Description;  // 1 to 3 lines
  std::unique_ptr<TStringList> Attributes;   // AttributeTable names
  std::unique_ptr<TStringList> Events;       // EventTable names
  bool Empty = false;                        // no closing tag
};

struct TWMLTags {
  std::string Name;                          // lower case
  std::unique_ptr<TStringList> Syntax;       // one line: an example of use
  std::unique_ptr<TStringList> Description;  // 1 to 4 lines
  std::unique_ptr<TStringList> Attributes;   // AttributeTable names
  bool Empty = false;                        // written self-closed
};

inline constexpr int32_t HTMLTagCount = 112;
inline constexpr int32_t WMLTagCount = 34;
extern THTMLTags HTMLTagTable[HTMLTagCount];
extern TWMLTags WMLTagTable[WMLTagCount];

void FillHTMLTags();
void FillWMLTags();
void FreeHTMLTags();
void FreeWMLTags();

// --- HTML attributes, attribute values and events ----------------------------

struct TAttributes {
  std::string Name;                     // lower case
  std::string Description;              // one line
  std::unique_ptr<TStringList> Values;  // possible values; may be empty
  bool NoValue = false;                 // the attribute stands alone ("checked")
};

struct TAttrValues {
  std::string Value;  // as written in a document, with its case
  std::string Description;
};

struct TEvents {
  std::string Name;  // lower case ("onclick")
  std::string Description;
};

inline constexpr int32_t AttributeCount = 172;
inline constexpr int32_t AttrValueCount = 336;
inline constexpr int32_t EventCount = 63;
extern TAttributes AttributeTable[AttributeCount];
extern TAttrValues AttrValueTable[AttrValueCount];
extern TEvents EventTable[EventCount];

void FillAttributes();  // after CreateValueLists
void FillAttrValues();
void FillEvents();
void FreeAttributes();

// --- JavaScript --------------------------------------------------------------

struct TJS {
  std::string Name;  // lower case
  std::string Description;
  std::unique_ptr<TStringList> Properties;  // JSPropertyTable names, case as shown
  std::unique_ptr<TStringList> Methods;     // JSMethodTable names, case as shown
  std::unique_ptr<TStringList> Events;      // EventTable names, "onClick" form
};

struct TJSProps {
  std::string Name;  // lower case
  std::string Description;
};

struct TJSMethods {
  std::string Name;  // lower case
  std::string Description;
  std::string Syntax;  // the call form ("Math.abs(Number)"); empty for "datatainting"
};

inline constexpr int32_t JSObjectCount = 63;
inline constexpr int32_t JSPropertyCount = 239;
inline constexpr int32_t JSMethodCount = 227;
extern TJS JSObjectTable[JSObjectCount];
extern TJSProps JSPropertyTable[JSPropertyCount];
extern TJSMethods JSMethodTable[JSMethodCount];

void FillJS();
void FillJSProps();
void FillJSMethods();
void FreeJS();

// --- CSS ---------------------------------------------------------------------

struct TCSS {
  std::string Category;  // one of nine Russian group captions
  std::string Name;      // lower case
  std::string Description;
  std::unique_ptr<TStringList> Values;
};

struct TCSSVals {
  std::string Value;  // lower case
  std::string Description;
};

inline constexpr int32_t CSSCount = 146;
inline constexpr int32_t CSSValueCount = 250;
extern TCSS CSSTable[CSSCount];
extern TCSSVals CSSValueTable[CSSValueCount];

void FillCSS();  // after CreateValueLists
void FillCSSVals();
void FreeCSS();

// --- PHP functions -----------------------------------------------------------

struct TPHPFunctions {
  std::string Name;                          // as written in PHP code, lower case
  std::string Syntax;                        // "int strlen(string str)": return type, blank, name, arguments
  std::unique_ptr<TStringList> Description;  // 1 to 38 lines
  std::string Category;                      // one of 54 Russian group captions
};

inline constexpr int32_t PHPFunctionCount = 1215;
extern TPHPFunctions PHPFunctionTable[PHPFunctionCount];

// Creates the 1,215 lists (one message pass each), then runs the nine filling steps.
void FillPHPFunctions();
void FillPHPFunctions1();  // entries 0-142
void FillPHPFunctions2();  // 148-306
void FillPHPFunctions3();  // 307-463
void FillPHPFunctions4();  // 464-613, then 620
void FillPHPFunctions5();  // 143-147, then 614-619, then 621-803
void FillPHPFunctions6();  // 804-952
void FillPHPFunctions7();  // 953-1028
void FillPHPFunctions8();  // 1029-1201
void FillPHPFunctions9();  // 1202-1214
void FreePHPFunctions();

// --- PHP variables, directives and build options -----------------------------

struct TPHPVars {
  std::string Name;                          // without "$"; upper case but for "argv" and "argc"
  std::string Syntax;                        // "string DOCUMENT_ROOT": the type, a blank and the name
  std::unique_ptr<TStringList> Description;  // 1 or 2 lines
  std::string Category;                      // "Переменные Apache" or "Переменные PHP"
};

struct TDirectives {
  std::string Name;                          // as in the configuration file ("mysql.max_links")
  std::string Syntax;                        // the name, a blank and the value type ("asp_tags boolean")
  std::unique_ptr<TStringList> Description;  // 1 to 9 lines
};

struct TCompileOptions {
  std::string Name;                          // without its dashes ("enable-debug")
  std::string Option;                        // as typed: "--", the name, "=DIR" when it takes a folder
  std::unique_ptr<TStringList> Description;  // 1 to 3 lines
};

inline constexpr int32_t PHPVarCount = 30;
inline constexpr int32_t DirectiveCount = 86;
inline constexpr int32_t CompileOptionCount = 38;
extern TPHPVars PHPVarTable[PHPVarCount];
extern TDirectives DirectiveTable[DirectiveCount];
extern TCompileOptions CompileOptionTable[CompileOptionCount];

void FillPHPVars();
void FillCompileOptions();
void FillDirectives();
void FreePHPVars();
void FreeCompileOptions();
void FreeDirectives();

// --- VRML --------------------------------------------------------------------

// One VRML97 item. A node entry (node, field type or script object) has as Type its
// category word and lists its members in Fields; a member entry (field, event or method)
// has its VRML type, "eventin", "eventout" or a method's result type, and no Fields.
struct TVRML {
  std::string Category;  // one of eleven Russian captions
  std::string Name;      // mixed case
  std::string Type;
  std::unique_ptr<TStringList> Fields;       // member names, in order; may repeat
  std::unique_ptr<TStringList> Description;  // one paragraph per line; may hold tabs
  std::string MethodSyntax;                  // call form of 53 methods and constructors
};

inline constexpr int32_t VRMLCount = 355;
extern TVRML VRMLTable[VRMLCount];

// The category words that make an entry a node entry when its Type occurs among them.
inline constexpr std::string_view VRMLNodeTypes =
    "types, shapes, grouping, lighting, sensors, animation, media, geo, nurbs, environ, script";
bool IsVRMLNode(const TVRML& Entry);

// Creates both lists of every entry (one message pass each), then FillVRML1 and FillVRML2.
void FillVRML();
void FillVRML1();  // entries 0-150
void FillVRML2();  // entries 151-354
void FreeVRML();

// --- Perl --------------------------------------------------------------------

struct TPerlFuncs {
  std::string Name;                          // lower case
  std::string Syntax;                        // "index (STR, SUBSTR, [POSITION])", or the name alone
  std::string Category;                      // one of 19 Russian theme captions
  std::unique_ptr<TStringList> Description;  // 1 to 107 lines
};

struct TPerlVars {
  std::string Name;                          // without "$", upper case ("INPUT_RECORD_SEPARATOR", "/")
  std::unique_ptr<TStringList> Description;  // 1 to 12 lines
};

struct TPerlKeywords {
  std::string Name;                          // an XS keyword in upper case, without its colon
  std::unique_ptr<TStringList> Description;  // 1 to 3 lines
};

struct TPerlAPI {
  std::string Name;    // mostly lower case; constants and some macros in their own case
  std::string Syntax;  // a C prototype, "var NAME", or "type NAME" for a macro without parentheses
  std::unique_ptr<TStringList> Description;  // 1 to 4 lines
};

inline constexpr int32_t PerlFuncCount = 184;
inline constexpr int32_t PerlVarCount = 77;
inline constexpr int32_t PerlKeywordCount = 20;
inline constexpr int32_t PerlAPICount = 262;
extern TPerlFuncs PerlFuncTable[PerlFuncCount];
extern TPerlVars PerlVarTable[PerlVarCount];
extern TPerlKeywords PerlKeywordTable[PerlKeywordCount];
extern TPerlAPI PerlAPITable[PerlAPICount];

void FillPerlFuncs1();  // creates all 184 lists, then fills entries 0-70
void FillPerlFuncs2();  // fills entries 71-183 into those lists; after FillPerlFuncs1
void FillPerlVars();
void FillPerlKeywords();
void FillPerlAPI();
void FreePerlFuncs();
void FreePerlVars();
void FreePerlKeywords();
void FreePerlAPI();

// --- VBScript ----------------------------------------------------------------

struct TVBSTypes {
  std::string Name;         // lower case
  std::string Description;  // one line: storage size and range
};

struct TVBS {
  std::string Name;                          // lower case
  std::string Syntax;                        // "string left(string, length)"; "date now"; "number rnd[(number)]"
  std::unique_ptr<TStringList> Description;  // 1 to 4 lines
};

inline constexpr int32_t VBSTypeCount = 12;
inline constexpr int32_t VBSCount = 87;
extern TVBSTypes VBSTypeTable[VBSTypeCount];
extern TVBS VBSTable[VBSCount];

void FillVBSTypes();  // no lists
void FillVBS();
void FreeVBS();

// --- ASP, SSI and curl -------------------------------------------------------
// Records of three or four texts: the fills create no lists and process no messages,
// and there is nothing to free.

struct TASP {
  std::string Category;  // "Директивы" or "Объекты"
  std::string Name;      // lower case
  std::string Description;
};

struct TSSI {
  std::string Category;  // "Команды", "Параметры" or "Переменные"
  std::string Name;      // lower case
  std::string Description;
};

struct TCurl {
  std::string Category;  // one of five captions
  std::string Option;    // with its dashes: "-a", "--append"
  std::string Syntax;    // the option, or the option, a blank and "<placeholder>"
  std::string Description;
};

inline constexpr int32_t ASPCount = 11;
inline constexpr int32_t SSICount = 86;
inline constexpr int32_t CurlCount = 142;
extern TASP ASPTable[ASPCount];
extern TSSI SSITable[SSICount];
extern TCurl CurlTable[CurlCount];

void FillASP();
void FillSSI();
void FillCurl();

// --- All tables --------------------------------------------------------------
// The shared value lists, then every table, in the order the main window fills them at
// start-up. Each call fills again; callers that may come twice keep their own flag.
void FillAllReferenceTables();

// --- Lookups -----------------------------------------------------------------
// Each scans its table from index 0 and gives the first match, or -1. The word is
// compared as the readers compare it: upper-cased for HTML tags; lower-cased for the
// others; for attribute values both sides lower-cased.

int32_t IndexOfHTMLTag(std::string_view Word);
int32_t IndexOfWMLTag(std::string_view Word);
int32_t IndexOfAttribute(std::string_view Word);
int32_t IndexOfAttrValue(std::string_view Word);
int32_t IndexOfEvent(std::string_view Word);
int32_t IndexOfJSObject(std::string_view Word);
int32_t IndexOfJSProperty(std::string_view Word);
int32_t IndexOfJSMethod(std::string_view Word);
int32_t IndexOfCSS(std::string_view Word);
int32_t IndexOfCSSValue(std::string_view Word);
int32_t IndexOfPHPFunction(std::string_view Word);
int32_t IndexOfPHPVar(std::string_view Word);  // upper-cased: "argv", "argc" never match
int32_t IndexOfDirective(std::string_view Word);
int32_t IndexOfCompileOption(std::string_view Word);
int32_t IndexOfVRMLName(std::string_view Word);  // both sides lower-cased
int32_t IndexOfPerlFunc(std::string_view Word);
int32_t IndexOfPerlVar(std::string_view Word);      // upper-cased
int32_t IndexOfPerlKeyword(std::string_view Word);  // upper-cased
int32_t IndexOfPerlAPI(std::string_view Word);      // both sides lower-cased
int32_t IndexOfVBSType(std::string_view Word);
int32_t IndexOfVBS(std::string_view Word);
int32_t IndexOfASP(std::string_view Word);
int32_t IndexOfSSI(std::string_view Word);
// The option without its leading dashes equals the word, letter case kept ("a" finds
// "-a", "A" finds "-A", "append" finds "--append").
int32_t IndexOfCurlOption(std::string_view Word);
