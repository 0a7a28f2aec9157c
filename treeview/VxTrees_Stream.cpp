// (stub bodies: filled in by the tree's painting, drag-and-drop, stream, clipboard,
// editing, search and hint code)
#include "treeview/VxTrees.h"

bool TBaseVxTree::ReadStreamChunk(TStream* Stream, int32_t Version, PVxNode Node, int32_t ChunkType, int32_t ChunkSize) { return {}; }
void TBaseVxTree::ReadStreamNode(TStream* Stream, int32_t Version, PVxNode Node) {}
HRESULT TBaseVxTree::RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) { return {}; }
void TBaseVxTree::SkipStreamNode(TStream* Stream) {}
void TBaseVxTree::WriteNodeChunks(TStream* Stream, PVxNode Node) {}
void TBaseVxTree::LoadFromFile(const std::string& FileName) {}
void TBaseVxTree::LoadFromStream(TStream* Stream) {}
void TBaseVxTree::SaveToStream(TStream* Stream, PVxNode Node) {}
