// Printing through device contexts: printer DCs and their documents and pages.
//
// A printer DC draws each page into a PDF (vector drawing and selectable text, 300 dpi
// device units); EndDoc writes the PDF to the file the document names, or sends it to
// the printer's spooler as one job titled by the document name. Calls a printer DC does
// not serve raise klv::platform::printing::UnsupportedPrinterCall (see Printing.h).
#pragma once

#include "platform/win32_gdi.h"
#include "platform/win32_types.h"

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;   // the job title (Windows-1251)
  LPCSTR lpszOutput;    // a file to write the PDF to instead of spooling (Windows-1251 path)
  LPCSTR lpszDatatype;  // ignored
  DWORD fwType;         // ignored
};
using DOCINFO = DOCINFOA;
using LPDOCINFOA = DOCINFOA*;

constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;

// A DC for the printer named by `device` (as the printer list names it, Windows-1251);
// driver and port are ignored. nullptr, with the last error set, for an unknown printer.
// A null or empty device means the default printer (the "PDF file" device without one).
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);
// An information context: the same device for metrics only (drawing on it is refused).
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode);

// Documents and pages. StartDoc returns a job number above 0 or SP_ERROR; the others
// return a value above 0 or SP_ERROR. DeleteDC of a DC with an open document aborts it.
int StartDocA(HDC hdc, const DOCINFOA* info);
int StartDoc(HDC hdc, const DOCINFOA* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
