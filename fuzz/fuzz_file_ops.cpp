// Random sequences of copy, move (cut and paste, drops), link, Trash and delete on a small
// scratch tree with a private Trash, each question answered by the input. Every file holds
// a token of its own; after each operation every token is still somewhere (its source,
// a target or the Trash) unless the user said so (a replace of the name it stood under, a
// delete for good), and no half-made copy stays behind.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "shell/VxFileOperations.h"

namespace {

struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
  bool Empty() const { return Pos >= Size; }
  uint8_t Next() { return Pos < Size ? Data[Pos++] : 0; }
};

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void Tokens(const std::string& Path, std::multiset<std::string>& Out, std::vector<std::string>* Partials) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0) return;
  if (Partials && Path.find(".klv-partial") != std::string::npos) Partials->push_back(Path);
  if (S_ISREG(St.st_mode)) {
    Out.insert(ReadAll(Path));
    return;
  }
  if (!S_ISDIR(St.st_mode)) return;
  DIR* D = opendir(Path.c_str());
  if (!D) return;
  while (dirent* E = readdir(D)) {
    const std::string N = E->d_name;
    if (N != "." && N != "..") Tokens(Path + "/" + N, Out, Partials);
  }
  closedir(D);
}

std::set<std::string> TokensBelow(const std::string& Path) {
  std::multiset<std::string> M;
  Tokens(Path, M, nullptr);
  return {M.begin(), M.end()};
}

void RemoveAll(const std::string& Path) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0) return;
  if (S_ISDIR(St.st_mode)) {
    if (DIR* D = opendir(Path.c_str())) {
      while (dirent* E = readdir(D)) {
        const std::string N = E->d_name;
        if (N != "." && N != "..") RemoveAll(Path + "/" + N);
      }
      closedir(D);
    }
    rmdir(Path.c_str());
  } else {
    unlink(Path.c_str());
  }
}

// Answers from the input; records what may be lost by the user's word.
class FuzzCallbacks : public TFileOpCallbacks {
 public:
  FuzzCallbacks(Input& In, std::set<std::string>& MayLose) : FIn(In), FMayLose(MayLose) {}
  TFileOpChoice AskConflict(const std::string&, const std::string& Target) override {
    const uint8_t B = FIn.Next();
    TFileOpChoice C{TFileOpAnswer(B % 4), (B & 0x10) != 0};
    if (C.Answer == TFileOpAnswer::Replace) Lose(Target, C.ForAll);
    return C;
  }
  TFileOpChoice AskDeleteForGood(const std::string& Path, const std::string&) override {
    const uint8_t B = FIn.Next();
    TFileOpChoice C{B % 3 == 0   ? TFileOpAnswer::Replace
                    : B % 3 == 1 ? TFileOpAnswer::Skip
                                 : TFileOpAnswer::Cancel,
                    false};
    if (C.Answer == TFileOpAnswer::Replace) Lose(Path, false);
    return C;
  }

 private:
  void Lose(const std::string& Path, bool ForAll) {
    // Replacing for all may replace any name in the target's folder.
    for (const std::string& T : TokensBelow(ForAll ? PathFolder(Path) : Path)) FMayLose.insert(T);
  }
  Input& FIn;
  std::set<std::string>& FMayLose;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 256) return 0;
  char Template[] = "/tmp/klv-fuzz-fileops-XXXXXX";
  if (!mkdtemp(Template)) return 0;
  const std::string Root = Template, Tree = Root + "/t", Trash = Root + "/Trash";
  // a/ (x.txt, b/ (y)), c/ (x.txt), z
  const char* Folders[] = {"", "/a", "/a/b", "/c"};
  for (const char* F : Folders) mkdir((Tree + F).c_str(), 0755);
  int Token = 0;
  for (const char* F : {"/a/x.txt", "/a/b/y", "/c/x.txt", "/z"})
    std::ofstream(Tree + F, std::ios::binary) << "token-" << ++Token;
  // Places an operation may name: the four folders and the files.
  const char* Places[] = {"", "/a", "/a/b", "/c", "/a/x.txt", "/a/b/y", "/c/x.txt", "/z", "/a/x (2).txt", "/c/b"};

  Input In{Data, Size};
  while (!In.Empty()) {
    const uint8_t Op = In.Next();
    TFileOpRequest R;
    R.Kind = TFileOpKind(Op % 5);
    R.TrashRoot = Trash;
    const int Count = 1 + (Op >> 5) % 3;
    for (int I = 0; I < Count; ++I) R.Sources.push_back(Tree + Places[1 + In.Next() % 9]);
    R.TargetFolder = Tree + Places[In.Next() % 4];
    if (R.Kind == TFileOpKind::Link && (Op & 0x10)) R.TargetFolder.clear();

    std::multiset<std::string> Before;
    Tokens(Tree, Before, nullptr);
    Tokens(Trash + "/files", Before, nullptr);
    std::set<std::string> MayLose;
    if (R.Kind == TFileOpKind::DeleteForGood)
      for (const std::string& S : R.Sources)
        for (const std::string& T : TokensBelow(S)) MayLose.insert(T);
    FuzzCallbacks Cb(In, MayLose);
    TFileOperation Operation(R, Cb);
    Operation.Run();

    std::multiset<std::string> After;
    std::vector<std::string> Partials;
    Tokens(Tree, After, &Partials);
    Tokens(Trash + "/files", After, &Partials);
    if (getenv("KLV_FUZZ_DEBUG")) {
      fprintf(stderr, "op %d target %s:", int(R.Kind), R.TargetFolder.c_str());
      for (const std::string& S : R.Sources) fprintf(stderr, " %s", S.c_str());
      fprintf(stderr, "\n  before %zu after %zu partials %zu\n", Before.size(), After.size(), Partials.size());
      for (const std::string& F : Operation.Outcome().Failed) fprintf(stderr, "  failed %s\n", F.c_str());
    }
    if (!Partials.empty()) __builtin_trap();
    for (const std::string& T : std::set<std::string>(Before.begin(), Before.end()))
      if (!After.count(T) && !MayLose.count(T)) __builtin_trap();  // lost unasked
    // Only copies make more of a file; a link adds no file.
    if (R.Kind != TFileOpKind::Copy && After.size() > Before.size()) __builtin_trap();
  }
  RemoveAll(Root);
  return 0;
}
