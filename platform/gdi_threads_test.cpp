// GDI objects shared between threads: stock objects and realized fonts used by several
// threads at once, and a selection racing a deletion on another thread.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/gdi_test_util.h"

namespace {

using klv::platform::testing::Canvas;

constexpr int kThreads = 6;

// Runs `Work(thread index)` on kThreads threads started together.
template <class F>
void OnThreads(F&& Work) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      klv::testing::WaitUntil([&] { return go.load(); });
      Work(i);
    });
  go = true;
  for (auto& t : threads) t.join();
}

TEST(GdiThreads, SharedObjectsSelectedOnManyThreadsKeepAnExactCount) {
  // A pen every thread selects and deselects thousands of times: a lost update in its
  // selection count would leave it "selected" and DeleteObject would refuse it.
  HPEN shared = CreatePen(PS_SOLID, 1, RGB(10, 20, 30));
  OnThreads([&](int) {
    Canvas c(16, 16);
    for (int i = 0; i < 3000; ++i) {
      HGDIOBJ oldPen = SelectObject(c.dc(), shared);
      HGDIOBJ oldBrush = SelectObject(c.dc(), GetStockObject(i % 2 ? BLACK_BRUSH : WHITE_BRUSH));
      SelectObject(c.dc(), GetStockObject(i % 2 ? SYSTEM_FONT : DEFAULT_GUI_FONT));
      SelectObject(c.dc(), oldBrush);
      SelectObject(c.dc(), oldPen);
    }
  });
  EXPECT_TRUE(DeleteObject(shared)) << "every selection was undone";
  EXPECT_EQ(GetObjectType(shared), 0u);
}

TEST(GdiThreads, TextWithOneFontOnManyThreadsDrawsTheSame) {
  // Realized fonts and their glyph caches are shared by every thread drawing with the same
  // logical font; each thread's picture must equal the one drawn alone.
  const std::string text = Cp1251("Kelvora Привет № 0123 {}[]");  // Latin, Cyrillic, No.
  auto Draw = [&](Canvas& c, HFONT f) {
    HGDIOBJ old = SelectObject(c.dc(), f);
    TextOut(c.dc(), 2, 2, text.data(), static_cast<int>(text.size()));
    SelectObject(c.dc(), old);
  };
  auto Pixels = [](const Canvas& c) {
    std::vector<COLORREF> p;
    for (int y = 0; y < c.h(); ++y)
      for (int x = 0; x < c.w(); ++x) p.push_back(c.At(x, y));
    return p;
  };
  // A size no other test uses, so that every glyph is rendered during the race.
  HFONT font = CreateFont(-23, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, "Arial");
  std::vector<std::vector<COLORREF>> got(kThreads);
  OnThreads([&](int i) {
    Canvas c(400, 40);
    Draw(c, font);
    got[static_cast<size_t>(i)] = Pixels(c);
  });
  Canvas alone(400, 40);
  Draw(alone, font);
  const std::vector<COLORREF> expected = Pixels(alone);
  EXPECT_GT(std::count(expected.begin(), expected.end(), RGB(0, 0, 0)), 100) << "some text was drawn";
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], expected) << "thread " << i;
  DeleteObject(font);
}

TEST(GdiThreads, DeletingRacesSelectingWithoutEverFreeingASelectedObject) {
  // A worker selects a brush again and again while this thread deletes it: a delete
  // either refuses (selected) or wins, after which selecting the handle fails. While the
  // worker holds it selected the brush stays valid and paints.
  for (int round = 0; round < 20; ++round) {
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    std::atomic<bool> deleted{false};
    std::atomic<bool> selectedOnce{false};
    std::atomic<int> wrongPaint{0};
    std::thread worker([&] {
      Canvas c(4, 4);
      RECT r{0, 0, 4, 4};
      while (!deleted) {
        HGDIOBJ old = SelectObject(c.dc(), brush);
        if (!old) break;  // deleted meanwhile
        PatBlt(c.dc(), 0, 0, 4, 4, PATCOPY);
        if (c.At(1, 1) != RGB(200, 0, 0)) ++wrongPaint;
        selectedOnce = true;
        SelectObject(c.dc(), old);
        FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      }
    });
    EXPECT_TRUE(klv::testing::WaitUntil([&] { return selectedOnce.load(); }));
    const bool gone = klv::testing::WaitUntil([&] { return DeleteObject(brush) == TRUE; });
    deleted = true;
    worker.join();
    EXPECT_TRUE(gone) << "the brush was deleted once no selection held it";
    EXPECT_EQ(wrongPaint, 0);
    EXPECT_EQ(GetObjectType(brush), 0u);
  }
}

}  // namespace
