// Extension tables (lower case, without the dot) that the path routines and the file
// associations compare against, and the small registry test they share.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Extensions to which the program only adds an edit verb.
inline constexpr std::array<std::string_view, 9> WebExts = {"html", "htm", "xml",  "xsl", "wrl",
                                                            "wrml", "vrl", "vrml", "x3d"};
inline constexpr std::array<std::string_view, 12> ImageExts = {"bmp", "tif", "gif",  "jpg",  "jpeg", "jpe",
                                                               "ico", "png", "tiff", "wbmp", "wbm",  "pct"};
inline constexpr std::array<std::string_view, 3> ArchiveExts = {"zip", "rar", "exe"};
// The extensions the editor offers to open.
inline constexpr std::array<std::string_view, 32> EditableExts = {
    "html", "htm", "shtml", "shtm", "php",  "phtml", "phtm",  "php2", "php3", "php4", "php5",
    "inc",  "pl",  "pm",    "cgi",  "java", "jav",   "class", "xml",  "xsd",  "xsl",  "xslt",
    "dtd",  "js",  "vbs",   "wrl",  "wrml", "vrl",   "vrml",  "x3d",  "css",  "txt"};

// True when Ext (case ignored, blanks around and a leading "." allowed) is in the table.
bool IsWebExtension(std::string_view Ext);
bool IsImageExtension(std::string_view Ext);
bool IsArchiveExtension(std::string_view Ext);
bool IsEditableExtension(std::string_view Ext);

// True when the key exists under HKEY_CURRENT_USER.
bool RegKeyExists(const std::string& Key);

// The filter text of the open and save dialogs (filter 2, "WEB документы", is chosen at
// start), Windows-1251.
std::string OpenSaveFilterText();
