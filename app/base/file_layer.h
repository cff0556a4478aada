// The file layer: every plain file the program reads or writes goes
// through one FileRecord over the system's file handle. The record adds the
// text encoding chosen at open or create time (UTF-16 little-endian without
// a byte-order mark, or 8-bit with UTF-8 for texts), an end-of-file flag for
// the text readers, a read buffer and a sticky write-failed flag.
//
// A created file is written beside its target under a temporary name and
// moved over the target only when it is closed after every write went
// through, so a full disk or a crash never leaves a truncated file where a
// good one was.
//
// Every operation accepts a missing record: reads deliver nothing, writes
// write nothing, results are 0, false or empty and IsEndOfFile answers true.
// Positions and sizes are unsigned 32-bit; a file of 4 GB or more is not
// opened. Opens and creates leave the reason of a failure in LastFileError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"

struct FileRecord {
    HANDLE Handle;
    bool EndOfFile;
    bool Utf16Text;
    // Set by any failed or short write; the close then answers false.
    bool WriteFailed;
    // A created file: written under TemporaryName, moved over TargetName at
    // the close.
    bool Replacing;
    uint32_t TargetAttributes;
    std::u16string TemporaryName;
    std::u16string TargetName;
    // Bytes read ahead: Buffer[BufferPosition, BufferEnd) are not delivered
    // yet. Dropped (and the file position put back) before any seek, write
    // or use of the handle.
    std::vector<uint8_t> Buffer;
    uint32_t BufferPosition;
    uint32_t BufferEnd;
};

// A user's file (an export, a saved page, picture or note): written beside
// the target and moved over it at the close. A file that replaces another
// keeps its permissions; a new one takes those of any new file (the
// umask's), as the document file does.
FileRecord* CreateFileWithAttributes(WideView name, uint32_t attributes, bool utf16);
FileRecord* CreateDiskFile(WideView name, bool utf16);
// The same for the program's own settings: a new file is the user's alone.
FileRecord* CreatePrivateDiskFile(WideView name, bool utf16);
// A work file of the program's own (never a user's document): made in place
// for reading and writing, alone, with the system's flags and attributes
// (such as FILE_FLAG_DELETE_ON_CLOSE), replacing a file of that name.
FileRecord* CreateWorkFile(WideView name, uint32_t flagsAndAttributes, bool utf16);
// Modes: 0 read, others may read; 1 write and 2 read and write, alone, after
// clearing the file's read-only attribute; 3 read, alone; others as 0.
FileRecord* OpenDiskFile(WideView name, uint32_t mode, bool utf16);
// A work file that must be the user's own (QvOpenPrivateFile): made or
// emptied owner-only for reading and writing when create is set, else
// opened for reading; never through a link, never another user's file.
FileRecord* OpenPrivateFile(WideView name, bool create, bool utf16);
// A new work file of the user's own: made owner-only for reading and
// writing, or none (LastFileError set) when anything already has the name;
// what is there is never opened.
FileRecord* CreateNewPrivateFile(WideView name, bool utf16);
// Closes and frees the record and clears the reference. False when there
// was no record, a write failed or the file could not be closed or put in
// place.
bool CloseDiskFile(FileRecord*& record);
// Closes and frees the record without putting a created file in place: the
// target stays as it was. Any other record is only closed.
void AbandonDiskFile(FileRecord*& record);
HANDLE GetFileOsHandle(FileRecord* record);

// Fewer bytes than asked for at the end of the data, or when the system
// could not read: IsEndOfFile then tells the two apart (true only after a
// read that found nothing more because the data ended).
uint32_t ReadFileBytes(FileRecord* record, uint8_t* buffer, uint32_t count);
uint32_t WriteFileBytes(FileRecord* record, const uint8_t* buffer, uint32_t count);
uint32_t ReadFileBlock(FileRecord* record, void* address, uint32_t count);
uint32_t WriteFileBlock(FileRecord* record, const void* address, uint32_t count);
// Origin 0 start, 1 current position, 2 end; the low 32 bits of the new
// position.
uint32_t SeekDiskFile(FileRecord* record, int32_t offset, uint32_t origin);
uint32_t GetDiskFileSize(FileRecord* record);
bool IsEndOfFile(FileRecord* record);

bool DeleteDiskFile(WideView name);
// False for a folder.
bool DiskFileExists(WideView name);
// Opens the file for reading and writing (which clears its read-only
// attribute) and closes it again.
bool IsFileWritable(WideView name);
// A new file that could be created is removed again.
bool CanWriteFile(WideView name);
void AppendLineToFile(WideView name, WideView text);

// Text output in the record's encoding.
void WriteText(FileRecord* record, WideView text);
void WriteAnsiText(FileRecord* record, AnsiView text);
void WriteTextLine(FileRecord* record, WideView text);
void WriteAnsiLine(FileRecord* record, AnsiView text);
// 8-bit record: the character's low byte.
void WriteChar(FileRecord* record, WCHAR c);
void WriteAnsiChar(FileRecord* record, uint8_t c);
// Between double quotes, each double quote of the text an apostrophe.
void WriteQuotedText(FileRecord* record, WideView text);
void WriteInteger(FileRecord* record, int32_t value);
// The value with automatic decimals, the given separator standing for the
// decimal symbol.
void WriteReal(FileRecord* record, WCHAR separator, double value);
void WriteRealDecimals(FileRecord* record, double value, int32_t decimals);
void WriteLineEnd(FileRecord* record);
void WriteAnsiLineEnd(FileRecord* record);

// One line: a carriage return, a line feed, or the two together end it, as
// does Ctrl-Z (which also sets the end-of-file flag) or the end of the
// data. A line longer than the buffer is cut and its rest skipped.
void ReadTextLine(FileRecord* record, WideSpan destination);
// The same byte by byte, whatever the record's encoding.
void ReadAnsiLine(FileRecord* record, AnsiSpan destination);
// A line of at most 263 characters holding a decimal integer.
bool ReadIntegerLine(FileRecord* record, int32_t& value);
