// DrawText and DrawTextEx: line breaking, tab expansion, '&' prefixes, ellipses,
// alignment and the DT_CALCRECT measurement.
#include <algorithm>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/gdi_text.h"

namespace klv::platform::gdi {
namespace {

struct Line {
  std::u16string text;             // what is shown (prefix marks removed)
  std::vector<size_t> underlined;  // positions in `text` drawn with a prefix underline
  int width = 0;
};

struct Layout {
  HDC dc;
  UINT fmt;
  int tabWidth;  // logical units
  std::vector<Line> lines;
};

int Width(Layout& L, const std::u16string& s, size_t n) {
  // Tabs expand to the next multiple of the tab width from the start of the line.
  int x = 0;
  size_t start = 0;
  bool expand = (L.fmt & DT_EXPANDTABS) != 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || (expand && s[i] == u'\t')) {
      if (i > start) x += MeasureCore(L.dc, s.data() + start, i - start, -1, nullptr, nullptr).cx;
      if (i < n) x = L.tabWidth > 0 ? (x / L.tabWidth + 1) * L.tabWidth : x;
      start = i + 1;
    }
  }
  return x;
}
int Width(Layout& L, const std::u16string& s) { return Width(L, s, s.size()); }

// Removes prefix marks: "&x" underlines x, "&&" is one '&'.
Line StripPrefix(const std::u16string& src, UINT fmt) {
  Line l;
  if (fmt & DT_NOPREFIX) {
    l.text = src;
    return l;
  }
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] == u'&' && i + 1 < src.size()) {
      ++i;
      if (src[i] != u'&') l.underlined.push_back(l.text.size());
      l.text.push_back(src[i]);
    } else if (src[i] == u'&') {
      // a trailing '&' marks nothing and is not shown
    } else {
      l.text.push_back(src[i]);
    }
  }
  return l;
}

// The longest k (at most n) for which the first k characters of s followed by `after`
// fit maxW. The text is measured once to find where the room runs out and the candidate
// is checked (kerning at the join and tabs may make it wider), instead of measuring every
// shorter candidate in turn: a long path would cost the square of its length.
size_t LongestFitting(Layout& L, const std::u16string& s, size_t n, const std::u16string& after, int maxW) {
  const int room = maxW - Width(L, after);
  if (room < 0 || n == 0) return 0;
  int fit = 0;
  MeasureCore(L.dc, s.data(), n, room, &fit, nullptr);
  size_t k = std::min(static_cast<size_t>(std::max(fit, 0)), n);
  while (k > 0 && Width(L, s.substr(0, k) + after) > maxW) --k;
  return k;
}

void Ellipsize(Layout& L, Line& line, int maxW) {
  static const std::u16string kDots = u"...";
  UINT fmt = L.fmt;
  if (!(fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) return;
  if (Width(L, line.text) <= maxW) return;
  const std::u16string& t = line.text;
  std::u16string best = kDots;
  if (fmt & DT_PATH_ELLIPSIS) {
    size_t slash = t.find_last_of(u"\\/");
    if (slash != std::u16string::npos && slash > 0) {
      const std::u16string tail = t.substr(slash);
      const std::u16string after = kDots + tail;
      // The head before the last separator, as long as fits before the dots and the name.
      const size_t k = LongestFitting(L, t, slash - 1, after, maxW);
      if (k > 0 || Width(L, after) <= maxW) {
        best = t.substr(0, k) + after;
      } else {
        // Not even the last part fits after the dots: cut it at the end.
        const size_t cut = LongestFitting(L, after, after.size() - 1, kDots, maxW);
        if (cut > 3) best = after.substr(0, cut) + kDots;
      }
      line.text = best;
      line.underlined.clear();
      return;
    }
  }
  bool words = (fmt & DT_WORD_ELLIPSIS) != 0 && !(fmt & DT_END_ELLIPSIS);
  const size_t longest = t.empty() ? 0 : LongestFitting(L, t, t.size() - 1, kDots, maxW);
  for (size_t k = longest + 1; k-- > 0;) {
    if (words && k > 0 && t[k] != u' ' && t[k - 1] != u' ') continue;
    std::u16string head = t.substr(0, k);
    while (words && !head.empty() && head.back() == u' ') head.pop_back();
    best = head + kDots;
    break;
  }
  std::vector<size_t> keep;
  for (size_t u : line.underlined)
    if (u + 3 < best.size()) keep.push_back(u);
  line.text = best;
  line.underlined = keep;
}

void BreakLines(Layout& L, const std::u16string& text, int maxW) {
  std::vector<std::u16string> paras;
  if (L.fmt & DT_SINGLELINE) {
    paras.push_back(text);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c == u'\r' || c == u'\n') {
        paras.push_back(cur);
        cur.clear();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        cur.push_back(c);
      }
    }
    paras.push_back(cur);
  }
  bool wrap = (L.fmt & DT_WORDBREAK) && !(L.fmt & DT_SINGLELINE);
  for (const std::u16string& p : paras) {
    Line whole = StripPrefix(p, L.fmt);
    if (!wrap) {
      L.lines.push_back(std::move(whole));
      continue;
    }
    // Greedy word wrap: break after the last space that keeps the line inside;
    // spaces at the break are dropped.
    const std::u16string& t = whole.text;
    size_t start = 0;
    if (t.empty()) L.lines.push_back(Line{});
    while (start < t.size()) {
      size_t end = start;
      size_t lastBreak = std::u16string::npos;
      while (end < t.size()) {
        if (Width(L, t.substr(start, end + 1 - start)) > maxW && end > start) break;
        if (t[end] == u' ' || t[end] == u'\t') lastBreak = end;
        ++end;
      }
      size_t cut = end, next = end;
      if (end < t.size()) {
        if (t[end] == u' ') {
          cut = end;
          next = end;
        } else if (lastBreak != std::u16string::npos && lastBreak >= start) {
          cut = lastBreak;
          next = lastBreak;
        } else if (!(L.fmt & DT_EDITCONTROL)) {
          // A word wider than the line stays whole (clipped at the edge).
          while (cut < t.size() && t[cut] != u' ') ++cut;
          next = cut;
        }
      }
      // A break character at the very start (a tab that is wider than the line) would
      // give an empty line and no progress: the line then takes what was measured.
      if (next <= start) cut = next = end;
      Line ln;
      ln.text = t.substr(start, cut - start);
      while (!ln.text.empty() && ln.text.back() == u' ') ln.text.pop_back();
      for (size_t u : whole.underlined)
        if (u >= start && u < start + ln.text.size()) ln.underlined.push_back(u - start);
      L.lines.push_back(std::move(ln));
      start = next;
      while (start < t.size() && t[start] == u' ') ++start;
    }
  }
}

// The core: returns the text height; `shown` receives the first line as shown.
int DrawTextCore(HDC hdc, const std::u16string& text, LPRECT r, UINT fmt, DRAWTEXTPARAMS* params,
                 std::u16string* shown) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  if (!dc || !f || !r) return 0;
  int tabChars = 8;
  if (fmt & DT_TABSTOP) {
    tabChars = static_cast<int>((fmt >> 8) & 0xFF);
    fmt &= ~0xFF00u;  // those bits hold the tab size, not flags
  }
  if (params && params->iTabLength > 0) tabChars = params->iTabLength;
  Layout L{hdc, fmt, tabChars * DeviceToLogicalX(dc, f->tm.tmAveCharWidth), {}};
  int left = r->left + (params ? params->iLeftMargin : 0);
  int right = r->right - (params ? params->iRightMargin : 0);
  int maxW = std::max(0, right - left);
  BreakLines(L, text, maxW);
  int lineH = DeviceToLogicalY(dc, f->tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? f->tm.tmExternalLeading : 0));
  int maxLineW = 0;
  for (Line& ln : L.lines) {
    Ellipsize(L, ln, maxW);
    ln.width = Width(L, ln.text);
    maxLineW = std::max(maxLineW, ln.width);
  }
  if (shown && !L.lines.empty()) *shown = L.lines[0].text;
  int height = lineH * static_cast<int>(L.lines.size());
  if (params) params->uiLengthDrawn = static_cast<UINT>(text.size());
  if (fmt & DT_CALCRECT) {
    int w = maxLineW + (params ? params->iLeftMargin + params->iRightMargin : 0);
    if (fmt & DT_SINGLELINE) {
      r->right = r->left + w;
    } else {
      r->right = r->left + w;
    }
    r->bottom = r->top + height;
    return height;
  }
  int y = r->top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER)
      y = r->top + (r->bottom - r->top - height) / 2;
    else if (fmt & DT_BOTTOM)
      y = r->bottom - height;
  }
  int yOffset = y - r->top;
  UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  bool clip = !(fmt & DT_NOCLIP);
  RECT clipRect = *r;
  HBRUSH under = nullptr;
  for (const Line& ln : L.lines) {
    // Like an edit control, DT_EDITCONTROL shows no partly visible last line.
    if ((fmt & DT_EDITCONTROL) && y + lineH > r->bottom && y > r->top) break;
    int x = left;
    if (fmt & DT_CENTER)
      x = left + (maxW - ln.width) / 2;
    else if (fmt & DT_RIGHT)
      x = right - ln.width;
    if (!(fmt & DT_PREFIXONLY)) {
      // Draw tab-separated pieces at their expanded positions.
      size_t start = 0;
      bool expand = (fmt & DT_EXPANDTABS) != 0;
      for (size_t i = 0; i <= ln.text.size(); ++i) {
        if (i == ln.text.size() || (expand && ln.text[i] == u'\t')) {
          if (i > start) {
            int px = x + Width(L, ln.text, start);
            TextOutCore(hdc, px, y, clip ? ETO_CLIPPED : 0, clip ? &clipRect : nullptr, ln.text.data() + start,
                        static_cast<UINT>(i - start), nullptr);
          }
          start = i + 1;
        }
      }
    }
    if (!(fmt & DT_HIDEPREFIX)) {
      for (size_t u : ln.underlined) {
        if (u >= ln.text.size()) continue;
        int ux0 = x + Width(L, ln.text, u), ux1 = x + Width(L, ln.text, u + 1);
        int uy = y + DeviceToLogicalY(dc, f->tm.tmAscent) + 1;
        RECT ur{ux0, uy, ux1, uy + 1};
        if (clip) IntersectRect(&ur, &ur, &clipRect);
        if (!under) under = CreateSolidBrush(GetTextColor(hdc));
        if (!IsRectEmpty(&ur)) FillRect(hdc, &ur, under);
      }
    }
    y += lineH;
  }
  if (under) DeleteObject(under);
  SetTextAlign(hdc, oldAlign);
  if (fmt & (DT_VCENTER | DT_BOTTOM)) return yOffset + height;
  return height;
}

size_t Length16(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

char ToByte(char16_t c, BYTE charset) {
  if (c < 0x80) return static_cast<char>(c);
  for (int b = 0x80; b < 256; ++b)
    if (CharsetByteToUnicode(static_cast<unsigned char>(b), charset) == c) return static_cast<char>(b);
  return '?';
}

}  // namespace
}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;

int DrawTextExW(HDC hdc, LPWSTR text, int count, LPRECT r, UINT fmt, LPDRAWTEXTPARAMS params) {
  if (!DCOf(hdc) || !r || (!text && count != 0)) return 0;
  size_t n = count < 0 ? Length16(text) : static_cast<size_t>(count);
  if (n == 0) {
    if (fmt & DT_CALCRECT) r->right = r->left, r->bottom = r->top;
    return 0;
  }
  std::u16string u(text, n), shown;
  int h = DrawTextCore(hdc, u, r, fmt, params, &shown);
  if ((fmt & DT_MODIFYSTRING) && (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
    // The caller's buffer holds the text plus room for the ellipsis (count + 4).
    size_t m = std::min(shown.size(), n + 3);
    std::memcpy(text, shown.data(), m * sizeof(char16_t));
    text[m] = 0;
  }
  return h;
}

int DrawTextExA(HDC hdc, LPSTR text, int count, LPRECT r, UINT fmt, LPDRAWTEXTPARAMS params) {
  if (!DCOf(hdc) || !r || (!text && count != 0)) return 0;
  size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  if (n == 0) {
    if (fmt & DT_CALCRECT) r->right = r->left, r->bottom = r->top;
    return 0;
  }
  std::u16string u = ToUnicode(hdc, text, n), shown;
  int h = DrawTextCore(hdc, u, r, fmt, params, &shown);
  if ((fmt & DT_MODIFYSTRING) && (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
    FontInstance* f = FontOfDC(hdc);
    BYTE cs = f ? f->charset : DEFAULT_CHARSET;
    size_t m = std::min(shown.size(), n + 3);
    for (size_t i = 0; i < m; ++i) text[i] = ToByte(shown[i], cs);
    text[m] = 0;
  }
  return h;
}
int DrawTextEx(HDC hdc, LPSTR text, int count, LPRECT r, UINT fmt, LPDRAWTEXTPARAMS params) {
  return DrawTextExA(hdc, text, count, r, fmt, params);
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT r, UINT fmt) {
  // DT_MODIFYSTRING writes into the caller's buffer, which DrawText receives as const
  // only by its declared type; the caller owns a writable buffer when it asks for it.
  return DrawTextExA(hdc, const_cast<LPSTR>(text), count, r, fmt, nullptr);
}
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT r, UINT fmt) { return DrawTextA(hdc, text, count, r, fmt); }
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT r, UINT fmt) {
  return DrawTextExW(hdc, const_cast<LPWSTR>(text), count, r, fmt, nullptr);
}
