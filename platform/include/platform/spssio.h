// The SPSS I/O library's calls: reading and writing SPSS system files (.sav)
// with their dictionary (names, types, labels, formats, value labels,
// missing values) and their cases. The layer reads and writes the files with
// libreadstat; the program never sees the file format.
//
// Only the UTF-8 interface exists: every text passed in or out is UTF-8,
// whatever code page the file was written in. A handle is an int that the
// open calls give; a variable handle is a double that spssGetVarHandle
// gives. Calls answer 0 (SPSS_OK), a positive error code, or a negative
// warning; an error leaves every out value as it was.
//
// Reading: spssOpenReadU8 reads the whole file into memory; the dictionary
// calls answer from that copy, and spssReadCaseRecord steps through the
// cases, whose values spssGetValueNumeric and spssGetValueChar then answer.
//
// Writing: spssOpenWriteU8, the dictionary calls (spssSetVarName first for
// each variable), spssCommitHeader, then for each case the spssSetValue...
// calls and spssCommitCaseRecord, and spssCloseWrite. The cases wait in a
// private temporary file; the target changes only when spssCloseWrite has
// written the complete file, and a write that fails leaves it as it was.
//
// Times are seconds since midnight at the start of 14 October 1582; the
// system-missing value is -DBL_MAX.
#pragma once

#include "platform/types.h"

// Answers of the calls.
#define SPSS_OK 0
#define SPSS_OPEN_FAILED 1          // the file cannot be opened or created
#define SPSS_WRITE_FAILED 2         // writing the file (or its cases) failed
#define SPSS_READ_FAILED 3          // reading the file failed
#define SPSS_TOO_MANY_FILES 4       // no handle is left
#define SPSS_BAD_HANDLE 5           // the handle is closed or was never given
#define SPSS_BAD_FILE 6             // the file is not an SPSS system file or is damaged
#define SPSS_NO_MEMORY 7
#define SPSS_OPEN_FOR_READING 8     // a writing call on a handle open for reading
#define SPSS_OPEN_FOR_WRITING 9     // a reading call on a handle open for writing
#define SPSS_BAD_VARNAME 10         // too long, blank, a bad character, or a reserved word
#define SPSS_DICTIONARY_EMPTY 11    // no variable was named before spssCommitHeader
#define SPSS_VAR_NOT_FOUND 12
#define SPSS_DUPLICATE_VAR 13       // a variable of that name (ignoring case) exists
#define SPSS_NUMERIC_EXPECTED 14    // a numeric call on a string variable
#define SPSS_STRING_EXPECTED 15     // a string call on a numeric variable
#define SPSS_BAD_VARTYPE 17         // a variable type outside 0..32767
#define SPSS_BAD_MISSING_FORMAT 18
#define SPSS_BAD_COMPRESSION 19
#define SPSS_BAD_PRINT_FORMAT 20
#define SPSS_BAD_WRITE_FORMAT 21
#define SPSS_BAD_DATE 22
#define SPSS_BAD_TIME 23
#define SPSS_HEADER_COMMITTED 30    // a dictionary call after spssCommitHeader
#define SPSS_HEADER_NOT_COMMITTED 31 // a value or case call before spssCommitHeader
#define SPSS_BAD_BUFFER 49          // a null or too small out buffer
#define SPSS_BAD_ATTRIBUTE 56       // an alignment, column width or measurement level out of range
#define SPSS_BAD_VARHANDLE 58
#define SPSS_BAD_ENCODING 59        // an interface encoding other than UTF-8
#define SPSS_LONG_STRING_LABEL 62   // value labels of strings wider than 8 bytes are not written

// Warnings.
#define SPSS_NO_MORE_CASES (-5)     // spssReadCaseRecord after the last case
#define SPSS_NO_LABELS (-8)         // the variable has no value labels
#define SPSS_NO_LABEL (-9)          // the variable has no variable label
#define SPSS_NO_CASE (-20)          // a value asked for before the first spssReadCaseRecord

// The interface encodings: only UTF-8 is offered.
#define SPSS_ENCODING_CODEPAGE 0
#define SPSS_ENCODING_UTF8 1

// Sizes of texts handed out, each with its ending zero.
#define SPSS_MAX_VARNAME 64         // bytes of a variable name
#define SPSS_MAX_VARLABEL 255       // bytes of a variable label handed out or kept
#define SPSS_MAX_VALUELABEL 120     // bytes of a value label kept on writing
#define SPSS_MAX_LONGSTRING 32767   // the widest string variable

// Variable types: 0 numeric, otherwise the width in bytes of a string.
#define SPSS_NUMERIC 0

// Format types (print and write formats).
#define SPSS_FMT_A 1
#define SPSS_FMT_AHEX 2
#define SPSS_FMT_COMMA 3
#define SPSS_FMT_DOLLAR 4
#define SPSS_FMT_F 5
#define SPSS_FMT_IB 6
#define SPSS_FMT_PIBHEX 7
#define SPSS_FMT_P 8
#define SPSS_FMT_PIB 9
#define SPSS_FMT_PK 10
#define SPSS_FMT_RB 11
#define SPSS_FMT_RBHEX 12
#define SPSS_FMT_Z 15
#define SPSS_FMT_N 16
#define SPSS_FMT_E 17
#define SPSS_FMT_DATE 20
#define SPSS_FMT_TIME 21
#define SPSS_FMT_DATETIME 22
#define SPSS_FMT_ADATE 23
#define SPSS_FMT_JDATE 24
#define SPSS_FMT_DTIME 25
#define SPSS_FMT_WKDAY 26
#define SPSS_FMT_MONTH 27
#define SPSS_FMT_MOYR 28
#define SPSS_FMT_QYR 29
#define SPSS_FMT_WKYR 30
#define SPSS_FMT_PCT 31
#define SPSS_FMT_DOT 32
#define SPSS_FMT_CCA 33
#define SPSS_FMT_CCB 34
#define SPSS_FMT_CCC 35
#define SPSS_FMT_CCD 36
#define SPSS_FMT_CCE 37
#define SPSS_FMT_EDATE 38
#define SPSS_FMT_SDATE 39
#define SPSS_FMT_MTIME 40
#define SPSS_FMT_YMDHMS 41

// Alignment of a variable's column.
#define SPSS_ALIGN_LEFT 0
#define SPSS_ALIGN_RIGHT 1
#define SPSS_ALIGN_CENTER 2

// Measurement levels.
#define SPSS_MLVL_UNKNOWN 0
#define SPSS_MLVL_NOMINAL 1
#define SPSS_MLVL_ORDINAL 2
#define SPSS_MLVL_SCALE 3

// Missing-value forms: 0 none, 1 to 3 single values, or a range (lo, hi)
// alone or with one single value after it.
#define SPSS_NO_MISSVAL 0
#define SPSS_ONE_MISSVAL 1
#define SPSS_TWO_MISSVAL 2
#define SPSS_THREE_MISSVAL 3
#define SPSS_MISS_RANGE (-2)
#define SPSS_MISS_RANGEANDVAL (-3)

QV_EXTERN_C_BEGIN

// Selects the interface encoding: SPSS_ENCODING_UTF8 answers 0, any other
// SPSS_BAD_ENCODING.
QVPLATFORM_API int spssSetInterfaceEncoding(int encoding);
QVPLATFORM_API int spssGetInterfaceEncoding(void);
// -DBL_MAX.
QVPLATFORM_API double spssSysmisVal(void);

// Files.
QVPLATFORM_API int spssOpenReadU8(const char* path, int* handle);
QVPLATFORM_API int spssCloseRead(int handle);
QVPLATFORM_API int spssOpenWriteU8(const char* path, int* handle);
QVPLATFORM_API int spssCloseWrite(int handle);
// Closes a handle open for writing without writing anything: the target
// stays as it was.
QVPLATFORM_API int spssAbandonWrite(int handle);

// The dictionary, on a handle of either kind. A name buffer holds
// SPSS_MAX_VARNAME + 1 bytes, a label buffer SPSS_MAX_VARLABEL + 1; texts
// that are longer are cut at a character.
QVPLATFORM_API int spssGetNumberofCases(int handle, long* count);
QVPLATFORM_API int spssGetNumberofVariables(int handle, int* count);
QVPLATFORM_API int spssGetVarInfo(int handle, int index, char* name, int* type);
QVPLATFORM_API int spssGetVarHandle(int handle, const char* name, double* varHandle);
QVPLATFORM_API int spssGetVarLabel(int handle, const char* name, char* label);
QVPLATFORM_API int spssGetVarPrintFormat(int handle, const char* name, int* type, int* decimals, int* width);
QVPLATFORM_API int spssGetVarWriteFormat(int handle, const char* name, int* type, int* decimals, int* width);
QVPLATFORM_API int spssGetVarAlignment(int handle, const char* name, int* alignment);
QVPLATFORM_API int spssGetVarColumnWidth(int handle, const char* name, int* width);
QVPLATFORM_API int spssGetVarMeasureLevel(int handle, const char* name, int* level);
// Value labels: arrays the library allocates, handed back to the free calls.
QVPLATFORM_API int spssGetVarNValueLabels(int handle, const char* name, double** values, char*** labels,
                                          int* count);
QVPLATFORM_API int spssFreeVarNValueLabels(double* values, char** labels, int count);
QVPLATFORM_API int spssGetVarCValueLabels(int handle, const char* name, char*** values, char*** labels,
                                          int* count);
QVPLATFORM_API int spssFreeVarCValueLabels(char** values, char** labels, int count);
// Missing values. A string value buffer holds the variable's width + 1 bytes
// (at most 9: string missing values are at most 8 bytes).
QVPLATFORM_API int spssGetVarNMissingValues(int handle, const char* name, int* format, double* first,
                                            double* second, double* third);
QVPLATFORM_API int spssGetVarCMissingValues(int handle, const char* name, int* format, char* first,
                                            char* second, char* third);

// Cases, on a handle open for reading.
QVPLATFORM_API int spssReadCaseRecord(int handle);
QVPLATFORM_API int spssGetValueNumeric(int handle, double varHandle, double* value);
// The text without its trailing blanks, cut at a character to size - 1 bytes.
QVPLATFORM_API int spssGetValueChar(int handle, double varHandle, char* value, int size);

// The dictionary, on a handle open for writing, before spssCommitHeader.
// spssSetVarName gives a numeric variable (type 0, format F8.2, right
// aligned, scale) or a string of `type` bytes (format A of that width, left
// aligned, nominal). A format must exist and suit the variable; a string's
// format always shows all its bytes, and a number's width and decimals are
// brought into what its format type can show. The file holds one format per
// variable: the print format (the write format is kept for the calls that
// ask for it). Labels past SPSS_MAX_VARLABEL bytes, value labels past
// SPSS_MAX_VALUELABEL, values past the variable's width and string missing
// values past 8 bytes are cut at a character. Compression is 1 (the
// default) or 0.
QVPLATFORM_API int spssSetCompression(int handle, int compression);
QVPLATFORM_API int spssSetVarName(int handle, const char* name, int type);
QVPLATFORM_API int spssSetVarLabel(int handle, const char* name, const char* label);
QVPLATFORM_API int spssSetVarPrintFormat(int handle, const char* name, int type, int decimals, int width);
QVPLATFORM_API int spssSetVarWriteFormat(int handle, const char* name, int type, int decimals, int width);
QVPLATFORM_API int spssSetVarAlignment(int handle, const char* name, int alignment);
QVPLATFORM_API int spssSetVarColumnWidth(int handle, const char* name, int width);
QVPLATFORM_API int spssSetVarMeasureLevel(int handle, const char* name, int level);
QVPLATFORM_API int spssSetVarNValueLabel(int handle, const char* name, double value, const char* label);
QVPLATFORM_API int spssSetVarCValueLabel(int handle, const char* name, const char* value, const char* label);
QVPLATFORM_API int spssSetVarNMissingValues(int handle, const char* name, int format, double first,
                                            double second, double third);
QVPLATFORM_API int spssSetVarCMissingValues(int handle, const char* name, int format, const char* first,
                                            const char* second, const char* third);
QVPLATFORM_API int spssCommitHeader(int handle);

// Cases, on a handle open for writing, after spssCommitHeader. A value not
// set in a case is system-missing (numbers) or blank (strings); a text past
// the variable's width is cut at a character.
QVPLATFORM_API int spssSetValueNumeric(int handle, double varHandle, double value);
QVPLATFORM_API int spssSetValueChar(int handle, double varHandle, const char* value);
QVPLATFORM_API int spssCommitCaseRecord(int handle);

// Dates and times.
QVPLATFORM_API int spssConvertDate(int day, int month, int year, double* spssDate);
QVPLATFORM_API int spssConvertTime(long day, int hour, int minute, double second, double* spssTime);
QVPLATFORM_API int spssConvertSPSSDate(int* day, int* month, int* year, double spssDate);
// Whole days since 14 October 1582 and the time of that day.
QVPLATFORM_API int spssConvertSPSSTime(long* day, int* hour, int* minute, double* second, double spssTime);

QV_EXTERN_C_END
