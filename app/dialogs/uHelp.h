// The program's help: Russian HTML pages (UTF-8) that the program writes into the "help"
// folder of its data folder and opens with the desktop's browser. The index lists the
// topics in the order of the help's contents; each dialog's help context names one topic
// page. A page that is missing opens nothing and says nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of the help's contents: a heading (Id empty) or a topic, with its level.
struct THelpContentsLine {
  int32_t Level;
  const char* Title;  // UTF-8
  const char* Id;     // the topic's page name; "" for a heading
};

// The contents, in order (two levels).
const std::vector<THelpContentsLine>& HelpContents();

// The topic of a help context number ("" when the number names none).
std::string HelpTopicOfContext(int32_t Context);

// The help folder inside a data folder, and the files in it.
std::string HelpFolderIn(const std::string& DataFolder);
std::string HelpIndexFileIn(const std::string& DataFolder);
std::string HelpPageFileIn(const std::string& DataFolder, const std::string& Topic);

// The pages as written: the index (every topic linked in the contents' order) and one page
// per topic (empty for a name that is no topic). UTF-8 HTML.
std::string HelpIndexHtml();
std::string HelpPageHtml(const std::string& Topic);

// Writes the index and every topic page into the data folder's help folder, each through a
// temporary file; true when all were written. Nothing is raised: a failed write leaves the
// earlier page in place and the help command finds what is there.
bool InstallHelpPages(const std::string& DataFolder);

// The help command: sets the application's help file to the help index in the program's
// data folder and, when the page of Context exists, opens it with the desktop's browser
// (xdg-open, an argument vector). False when the page is missing or could not be opened.
bool ShowHelpContext(int32_t Context);
// The same with an explicit data folder.
bool ShowHelpContextIn(const std::string& DataFolder, int32_t Context);
