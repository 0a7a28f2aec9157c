// Small text and path helpers shared by the program and its editing aids: the cleaning of a
// word before a reference lookup, link and address recognition, relative paths, extension
// classes, the "~" of the auto-save copies, drive kinds and the read-only rule, file
// listing, one-line texts and the shortening of paths. Windows-1251 text; the helpers that
// look at the disk say so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

// The word a reference lookup compares: cut to its first 100 characters, then the first
// rule that applies: a trailing "()" dropped; a leading "$", "--" or "-" dropped; a word
// beginning with "<" becomes the text between its "<" and ">" (less a trailing "/"); a
// trailing "=" dropped.
std::string CleanLookupWord(std::string_view Word);

// True when the text, trimmed and lower-cased, holds one of the address marks ("www.",
// "http://", "https://", "mailto:", "ftp://", "file:///", "telnet:", "news:", "wais:",
// "gopher://").
bool IsURL(std::string_view Text);

// The link value after the first "=" or quote of a tag's attribute text; IsAddress tells
// whether it is an address. Empty when there is no link.
std::string ExtractLinkTarget(std::string_view Text, bool& IsAddress);

// The referenced path resolved against the folder of the base document. An address or an
// absolute path comes back unchanged. With MustExist, a path that names no file gives "".
std::string ResolveRelativePath(std::string_view BasePath, std::string_view Reference, bool MustExist);

// Extensions (case ignored, leading "." optional, trimmed) of files the editor opens.
bool IsEditableExt(std::string_view Ext);

// Every "/" and "\" replaced by Slash.
std::string ReplaceSlashes(std::string_view Text, char Slash);

// Every line trimmed and followed by one blank, the whole trimmed.
std::string TextToOneLine(std::string_view Text);

// "/" when the path holds more "/" than "\"; else "\" when it holds any; else 0.
char PathDelimiterOf(std::string_view Path);
// The folder above the path's last component, ending in the path's own delimiter; the
// path unchanged when it holds no delimiter.
std::string ParentFolder(std::string_view Path);
// Some "." that has no "." on either side is followed by another character.
bool HasLoneDot(std::string_view Text);
// Text inserted before the first "." of Name, or appended when Name has none
// ("jquery.min.js", "~" gives "jquery~.min.js"; "Makefile" gives "Makefile~").
std::string InsertBeforeFirstDot(std::string_view Name, std::string_view Text);
// The inverse for a path: in its file name, the Text.size() characters before the first
// "." removed, or a final Text removed when the name has no "."; unchanged when Text holds
// a "." or the path does not hold Text.
std::string RemoveBeforeFirstDot(std::string_view Path, std::string_view Text);
// Extension classes (trimmed, case ignored, a leading "." optional; false for "").
bool IsArchiveExt(std::string_view Ext);
bool IsImageExt(std::string_view Ext);
size_t CountChar(char Ch, std::string_view Text);

// Drives are mount points (the file system holding the path). Fixed: a local block file
// system; CD: iso9660 or udf. Both look at the disk.
bool IsFixedDrive(std::string_view Path);
bool IsCDROMDrive(std::string_view Path);
// False for "" or a path whose folder does not exist; else whether it lies on a fixed drive.
bool IsOnFixedDrive(std::string_view Path);
// A document opens read-only when its file exists and this user may not write it, or it
// lies on a read-only mount or a CD. A leading dot (a hidden name) does not count.
bool FileIsWriteProtected(std::string_view Path);
// The same file under two names (links, "..", another spelling): same device and inode.
// False when either does not exist.
bool SameFile(std::string_view A, std::string_view B);
// A file's device and inode (false when it cannot be looked at): a path compared with many
// is looked at once, each of the others with FileIdentity too.
struct TFileIdentity {
  uint64_t Device = 0, Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};
bool FileIdentity(std::string_view Path, TFileIdentity& Id);

// A file met by WalkFiles: its native (UTF-8) path, and its path below the walked folder
// in Windows-1251 ("/" between folders), what the code page lacks escaped as file names
// are (klv::platform::FileNameTo1251), so the program names every file it meets; Exact
// stays true for them (kept for callers that still ask).
struct TWalkedFile {
  std::string Native;
  std::string Relative;
  bool Exact = true;
};
// Walks the folder NativeFolder (a native path) and hands Visit the files whose names
// match Mask ("*" and "?", case ignored; a mask without "." and "*.*" match every name),
// each folder in the order of its names (bytes); with Subfolders every subfolder is
// walked where it is met, whatever the mask. Links are followed, but a folder already
// walked (a link loop, or a second link to it) is not walked again. Stop is asked before
// each entry and Visit returning false ends the walk; false then.
bool WalkFiles(const std::string& NativeFolder, std::string_view Mask, bool Subfolders,
               const std::function<bool(const TWalkedFile&)>& Visit, const std::function<bool()>& Stop = {});

// Appends to Files the full paths of the files in Folder matching Mask, walked as
// WalkFiles walks them; a name Windows-1251 cannot hold is left out. Stop is asked before
// each entry; true ends the whole listing.
void ListFiles(std::string_view Folder, std::vector<std::string>& Files, std::string_view Mask, bool Subfolders,
               const std::function<bool()>& Stop = {});

// One shortening step of a path for a narrow label: a "\...\" loses its "\..." first;
// then, with more than one delimiter, the file's folder gives way to "...":
// "/a/b/c/f.txt" becomes "/a/b/.../f.txt".
std::string ShortenPathOnce(std::string_view Path);

// The address around column Col (1-based) of a line, when the link characters there
// form one that Ctrl+click may open: "http://", "https://", "ftp://" or "mailto:"
// (case ignored). Empty otherwise: a "file:" address, a script, or plain text.
std::string OpenableAddressAt(std::string_view Line, int Col);
// Whether the address may be handed to the desktop's opener: http, https, ftp or mailto.
bool IsOpenableAddress(std::string_view Address);

// Text helpers that the lookups share.
std::string ExtractBetweenChars(std::string_view Text, char Open, char Close);
std::string TrimText(std::string_view Text);
