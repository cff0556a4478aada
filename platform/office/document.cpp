// Word documents and presentations made from report pages, notes and graphs.
#include "platform/office/office_library.h"
#include "platform/office/package.h"

INT qvplatform::office::docxCreateFromHTML(LPCWSTR, const char*, LPCWSTR, LPCWSTR, BYTE) { return 0; }
INT qvplatform::office::docxAppendHTML(LPCWSTR, const char*, LPCWSTR, LPCWSTR) { return 0; }
INT qvplatform::office::docxInsertPicture(LPCWSTR, LPCWSTR, const char*, INT, INT, LPCWSTR, LPCWSTR) { return 0; }
INT qvplatform::office::docxInsertSectionBreak(LPCWSTR, BYTE) { return 0; }
INT qvplatform::office::docxSetPageOrientation(LPCWSTR, BYTE) { return 0; }
INT qvplatform::office::pptxReplaceImage(LPCWSTR, LPCWSTR, LPCWSTR) { return 0; }
