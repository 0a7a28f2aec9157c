// Helpers of the shell/ tests: raw PIDLs built byte by byte, PIDLs in the namespace's own
// item layout, and a window control that keeps the scroll reports it gets.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "platform/win32_shell.h"

namespace klv::shelltest {

// One raw item of Size bytes (its two cb bytes included), the rest filled with Fill.
inline std::string Item(uint16_t Size, char Fill = 'x') {
  std::string S(Size, Fill);
  std::memcpy(S.data(), &Size, 2);
  return S;
}

// One item in the namespace's layout: a file-system entry (or another kind) by name.
inline std::string NamedItem(const std::string& Name,
                             klv::platform::shell::ItemKind Kind = klv::platform::shell::ItemKind::Entry,
                             uint8_t Flags = 0) {
  klv::platform::shell::ItemHeader H{};
  H.cb = static_cast<uint16_t>(sizeof H + Name.size());
  H.magic = klv::platform::shell::kItemMagic;
  H.version = klv::platform::shell::kItemVersion;
  H.kind = static_cast<uint8_t>(Kind);
  H.flags = Flags;
  std::string S(reinterpret_cast<const char*>(&H), sizeof H);
  return S + Name;
}

// A PIDL in the task allocator made of the given items and a terminator.
inline LPITEMIDLIST MakePIDL(std::initializer_list<std::string> Items) {
  std::string All;
  for (const auto& I : Items) All += I;
  All.append(2, '\0');
  auto* P = static_cast<char*>(CoTaskMemAlloc(All.size()));
  std::memcpy(P, All.data(), All.size());
  return reinterpret_cast<LPITEMIDLIST>(P);
}

// The bytes of a PIDL, terminator included ("" for none).
inline std::string PIDLBytes(LPCITEMIDLIST P) {
  if (!P) return {};
  const char* B = reinterpret_cast<const char*>(P);
  size_t N = 0;
  for (uint16_t CB; std::memcpy(&CB, B + N, 2), CB != 0;) N += CB;
  return std::string(B, N + 2);
}

// Delivers the application's messages until Done holds (false when the wait runs out).
inline bool PumpUntil(const std::function<bool()>& Done) {
  return klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return Done();
  });
}

// A window control that keeps the WM_VSCROLL messages it gets (a scroll bar's owner, a
// list scrolled by its drop-down).
class TScrollReportLog : public TWinControl {
 public:
  using TWinControl::TWinControl;
  struct TReport {
    WORD Code;
    WORD Pos;
    LPARAM From;
  };
  std::vector<TReport> Reports;
  std::vector<WORD> Codes() const {
    std::vector<WORD> C;
    for (const TReport& R : Reports) C.push_back(R.Code);
    return C;
  }

 protected:
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_VSCROLL) {
      Reports.push_back(TReport{LOWORD(Message.WParam), HIWORD(Message.WParam), Message.LParam});
      return;
    }
    TWinControl::Dispatch(Message);
  }
};

}  // namespace klv::shelltest
