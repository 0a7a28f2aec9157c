// The tree stream's checks, shared by the tree and its fuzz target.
#pragma once

#include <cstdint>

class TStream;

// Nesting deeper than this is refused by the readers (the stream is then reported as
// corrupt); it bounds the stack that reading a node's children takes.
extern int32_t TreeStreamMaxDepth;

// The top-level count that means "until the stream ends" (streams without a count).
extern const uint32_t AllNodes;

// Walks the node chunks from the stream's position up to End without touching a tree
// and raises the tree error a reader would meet; at most TopCount top-level nodes. The
// position is put back afterwards. A counted stream (TopCount other than AllNodes)
// that ends before TopCount nodes is reported as too small.
void ValidateTreeStream(TStream* Stream, int32_t Version, int64_t End, uint32_t TopCount);
