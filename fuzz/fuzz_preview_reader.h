// The body both preview channel fuzz targets share: the first byte of the input picks the
// piece size, the rest is the stream, fed to a reader for one side of the channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preview/PreviewProtocol.h"

namespace klv::fuzz {

inline void FeedPreviewReader(const uint8_t* Data, size_t Size, preview::TPreviewSide Side) {
  using preview::TPreviewReader;
  if (Size == 0) return;
  const size_t Piece = Data[0] % 64 + 1;
  ++Data, --Size;
  // A small limit so that frames over it are exercised too.
  TPreviewReader Reader(Side, 4096);
  size_t Consumed = 0;  // bytes of the stream that whole messages took
  bool Failed = false;
  for (size_t At = 0; At < Size; At += Piece) {
    const size_t N = Size - At < Piece ? Size - At : Piece;
    Reader.Feed(Data + At, N);
    preview::TPreviewMessage M;
    TPreviewReader::TResult R;
    while ((R = Reader.Next(M)) == TPreviewReader::TResult::rrMessage) {
      if (Failed || !preview::PreviewKindReadBy(M.Kind, Side)) std::abort();
      const std::string Again = preview::EncodePreviewMessage(M);
      if (Again.size() > Size - Consumed ||
          Again.compare(0, Again.size(), reinterpret_cast<const char*>(Data) + Consumed, Again.size()) != 0)
        std::abort();
      Consumed += Again.size();
    }
    if (R == TPreviewReader::TResult::rrError) {
      if (Reader.Error().empty() || Reader.Pending() != 0) std::abort();
      Failed = true;
    }
  }
  if (!Failed && Consumed + Reader.Pending() != Size) std::abort();
}

}  // namespace klv::fuzz
