// The special symbols table (aids/Symbols.h).
#include "aids/Symbols.h"

#include "platform/CodePages.h"

namespace klv::aids {

namespace {
// Pointers to literals, so kRows is a compile-time constant; the std::string rows that callers see
// are made from it in SymbolsTable.
struct TRow {
  const char* Name;  // UTF-8 in the source
  const char* Code;
};
constexpr TRow kRows[] = {
    {"Меньше", "&lt;"},
    {"Больше", "&gt;"},
    {"Амперсанд", "&amp;"},
    {"Кавычка", "&quot;"},
    {"Пробел", "&nbsp;"},
    {"Торговый знак", "&reg;"},
    {"Фунт", "&pound;"},
    {"Параграф", "&sect;"},
    {"Копирайт", "&copy;"},
    {"Вторая степень", "&sup2;"},
    {"Третья степень", "&sup3;"},
    {"Плюс-минус", "&plusmn;"},
    {"Градус", "&deg;"},
    {"Надчеркивание", "&macr;"},
    {"Дробь 1/4", "&frac14;"},
    {"Дробь 1/2", "&frac12;"},
    {"Дробь 3/4", "&frac34;"},
    {"Перевернутый вопрос", "&iquest;"},
    {"Кавычка справа", "&raquo;"},
    {"Кавычка слева", "&laquo;"},
    {"Числительное муж.", "&ordm;"},
    {"Числительное жен.", "&ordf;"},
    {"Мю", "&micro;"},
    {"Не/Нет", "&not;"},
    {"Точки умлаута", "&uml;"},
    {"Иена", "&yen;"},
    {"Цент", "&cent;"},
};
}  // namespace

const std::vector<TSymbols>& SymbolsTable() {
  // Built on the first call, once even if threads race for it, as the language guarantees for a
  // local static. Later calls return the same vector.
  static const std::vector<TSymbols> Table = [] {
    std::vector<TSymbols> V;
    // Only the name is converted: the code is plain ASCII, whose bytes are the same in
    // Windows-1251.
    for (const TRow& Row : kRows) V.push_back({Cp1251(Row.Name), Row.Code});
    return V;
  }();
  return Table;
}

}  // namespace klv::aids
