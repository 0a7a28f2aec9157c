// What the editing aids need of the main window, until it exists: the active document's
// edit control, the code explorer's findings and the settings. The host implements it.
#pragma once

#include <string>

class TCustomKlvEdit;

class IAidsHost {
 public:
  virtual ~IAidsHost() = default;
  virtual TCustomKlvEdit* ActiveEditor() = 0;
  virtual std::string ActiveDocumentPath() = 0;
};
