// Text services of the platform layer: conversion between UTF-16 and 8-bit
// code pages, locale-aware comparison, and case mapping.
#pragma once

#include "platform/types.h"

// Code pages. CP_ACP is the ANSI code page of the process (windows-1252
// unless QvSetAnsiCodePage names another); CP_OEMCP is code page 437.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

// MultiByteToWideChar flags.
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
// WideCharToMultiByte flags. No best-fit mapping is ever made: a character
// that the code page lacks becomes the default character.
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

// CompareStringW / CompareStringA flags and results.
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

QV_EXTERN_C_BEGIN

QVPLATFORM_API UINT WINAPI GetACP(void);
QVPLATFORM_API UINT WINAPI GetOEMCP(void);
QVPLATFORM_API BOOL WINAPI IsValidCodePage(UINT codePage);

// sourceBytes -1 converts up to and including the terminating zero. A
// destination size of 0 asks for the size needed. A destination too small
// receives nothing and the call answers 0 (ERROR_INSUFFICIENT_BUFFER).
// Malformed input becomes U+FFFD, unless MB_ERR_INVALID_CHARS makes it fail
// (ERROR_NO_UNICODE_TRANSLATION).
QVPLATFORM_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source,
                                              int sourceBytes, LPWSTR destination,
                                              int destinationUnits);
// The same conventions. defaultChar (its first byte) replaces characters the
// code page cannot represent ("?" when null); usedDefault, when given, tells
// whether that happened. For CP_UTF8 both must be null; unpaired surrogates
// are written as U+FFFD.
QVPLATFORM_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source,
                                              int sourceUnits, LPSTR destination,
                                              int destinationBytes, LPCSTR defaultChar,
                                              LPBOOL usedDefault);

// Compares by the collation of the locale (the user's for LOCALE_USER_DEFAULT):
// tertiary strength for flags 0, secondary with NORM_IGNORECASE. Lengths of
// -1 mean zero-ended texts. Answers CSTR_*, or 0 on failure.
QVPLATFORM_API int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR first, int firstUnits,
                                         LPCWSTR second, int secondUnits);
// The 8-bit texts are taken in the ANSI code page.
QVPLATFORM_API int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR first, int firstBytes,
                                         LPCSTR second, int secondBytes);

// Simple per-code-point case mapping: a text keeps its number of units, so
// positions found in a mapped copy are valid in the original. A pointer whose
// upper 16 bits are zero is a single character, answered in the low word.
QVPLATFORM_API LPWSTR WINAPI CharUpperW(LPWSTR text);
QVPLATFORM_API LPWSTR WINAPI CharLowerW(LPWSTR text);
QVPLATFORM_API DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD units);
QVPLATFORM_API DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD units);
// 8-bit text in the ANSI code page; a byte whose case partner the code page
// lacks stays as it is.
QVPLATFORM_API DWORD WINAPI CharUpperBuffA(LPSTR text, DWORD bytes);
QVPLATFORM_API DWORD WINAPI CharLowerBuffA(LPSTR text, DWORD bytes);

QV_EXTERN_C_END
