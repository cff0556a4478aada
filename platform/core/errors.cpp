// Last error, system message texts and FormatMessageW.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/text.h"

using qvplatform::WString;
using qvplatform::WStringView;

namespace {

// Keeps one error code per thread behind GetLastError and SetLastError, and turns such codes into
// readable text. FormatMessageW picks a pattern, either the caller's own string or the table entry
// for a code, lets ExpandInserts fill in the inserts, and hands the result back in the caller's
// buffer or in a block it allocates. ErrorFromErrno is the way in for Linux calls: it translates
// errno into the same kind of code. The thread-local variable is the one piece of mutable state,
// so a caller has to read its code before another call on the same thread replaces it.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// One row of the message table. The text is a literal with static lifetime, so a pointer to it may
// be handed out freely, and it carries no line break: FormatMessageW appends that.
struct SystemText {
    DWORD code;
    const char16_t* text;
};

// The texts a user sees when the file layer reports a system failure.
constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_CRC, u"Data error (cyclic redundancy check)."},
    {ERROR_SEEK, u"The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, u"The process cannot access the file because another process has "
                           u"locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_BAD_NETPATH, u"The network path was not found."},
    {ERROR_NETWORK_ACCESS_DENIED, u"Network access is denied."},
    {ERROR_BAD_NET_NAME, u"The network name cannot be found."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_FILE_TOO_LARGE, u"The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK,
     u"An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_WAIT_TIMEOUT, u"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_OPERATION_ABORTED, u"The I/O operation has been aborted because of either a thread "
                              u"exit or an application request."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_STACK_OVERFLOW, u"Recursion too deep; the stack overflowed."},
    {ERROR_INVALID_FLAGS, u"Invalid flags."},
    {ERROR_FILE_INVALID, u"The volume for a file has been externally altered so that the "
                         u"opened file is no longer valid."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, u"Invalid menu handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"Class does not exist."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file."},
};

// Searches the table from the top and returns the literal itself, or null for a code without a
// row, which FormatMessageW reports as ERROR_MR_MID_NOT_FOUND.
const char16_t* FindSystemText(DWORD code)
{
    for (const SystemText& entry : kSystemTexts) {
        if (entry.code == code) return entry.text;
    }
    return nullptr;
}

// Next insert argument, from the argument array or the caller's va_list.
DWORD_PTR NextArgument(DWORD flags, va_list* arguments, int index)
{
    // With the array flag the caller passes a plain DWORD_PTR array cast to va_list*, so it has to
    // be cast back and must not be touched with va_arg. Insert numbers start at 1, hence %1 reads
    // element 0.
    if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
        return reinterpret_cast<const DWORD_PTR*>(arguments)[index - 1];
    }
    // This path ignores the index and takes whatever comes next, so the caller must ask for the
    // arguments strictly in sequence.
    return va_arg(*arguments, DWORD_PTR);
}

// Expands %1..%99 (with an optional !printf-format!), %n, %%, %0 and the
// escaped punctuation of message texts. Inserts are taken in the order of
// their numbers; a va_list can be read once only, so its arguments are
// fetched up to the highest number used.
bool ExpandInserts(WStringView source, DWORD flags, va_list* arguments, WString& out)
{
    // The flag concerns the numbered inserts alone; %n, %% and the other escapes are handled
    // before it is tested and are still expanded.
    const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    // Values already taken from the va_list, kept so that an insert may repeat or come out of
    // order. For "%2 %1" the first insert fetches two values and the second reads fetched[0]. The
    // largest number two digits can give is 99, which fits.
    DWORD_PTR fetched[100] = {};
    int fetchedCount = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        // A percent sign at the very end has nothing to escape and is copied as it stands.
        if (c != u'%' || i + 1 >= source.size()) {
            out += c;
            continue;
        }
        const char16_t next = source[i + 1];
        // %0 ends the message: the rest of the pattern is dropped and this counts as success.
        if (next == u'0') return true;
        if (next < u'1' || next > u'9') {
            ++i;
            if (next == u'n') out += u"\r\n";
            else out += next; // "%%", "%.", "%!" and other escapes stand for the character
            continue;
        }
        size_t j = i + 1;
        int number = next - u'0';
        // A second digit belongs to the number: "%12" gives 1 * 10 + 2 = 12, and j then stands on
        // the last digit. A literal digit therefore cannot directly follow a one-digit insert.
        if (j + 1 < source.size() && source[j + 1] >= u'0' && source[j + 1] <= u'9') {
            number = number * 10 + (source[j + 1] - u'0');
            ++j;
        }
        // An insert without a !format! is taken as a string, so its argument has to be a pointer
        // to wide text or null.
        std::string format = "s";
        size_t end = j + 1;
        if (end < source.size() && source[end] == u'!') {
            const size_t close = source.find(u'!', end + 1);
            // An opening exclamation mark without a closing one makes the whole expansion fail,
            // which FormatMessageW reports as ERROR_INVALID_PARAMETER.
            if (close == WStringView::npos) return false;
            format = qvplatform::ToUtf8(source.substr(end + 1, close - end - 1));
            end = close + 1;
        }
        if (ignore) {
            // Copies the insert verbatim, its !format! part included, so that the caller can
            // expand it later.
            out += source.substr(i, end - i);
            // The loop adds one, so this continues at the first character after the insert.
            i = end - 1;
            continue;
        }
        // Missing arguments matter only once a numbered insert is met; the table's texts have none
        // and work with a null pointer.
        if (!arguments) return false;
        DWORD_PTR value = 0;
        if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            value = NextArgument(flags, arguments, number);
        } else {
            // Reads forward just as far as this insert needs. Reading further would take arguments
            // the caller may not have passed.
            while (fetchedCount < number) {
                fetched[fetchedCount] = NextArgument(flags, arguments, fetchedCount + 1);
                ++fetchedCount;
            }
            value = fetched[number - 1];
        }
        if (format == "s" || format == "ws" || format == "ls" || format == "S") {
            const auto* text = reinterpret_cast<const WCHAR*>(value);
            out += text ? qvplatform::WideView(text) : WStringView(u"(null)");
        } else if (format.find_first_of("diuxXco") != std::string::npos && format.size() <= 8) {
            const char type = format.back();
            char buffer[64];
            std::string spec = "%" + format.substr(0, format.size() - 1);
            // A character insert is appended as one UTF-16 unit; width and flags in its format
            // have no effect.
            if (type == 'c') {
                out += static_cast<char16_t>(value);
            } else {
                // Puts the length modifier "l" before the type letter to match the casts below:
                // "08x" becomes "%08lx", which prints 0x1F as 0000001f.
                spec += (type == 'd' || type == 'i') ? "ld" : std::string("l") + type;
                if (type == 'd' || type == 'i') {
                    // Narrowing to int first restores the sign of a 32-bit argument held in a
                    // wider slot: 0xFFFFFFFF prints as -1 and not as 4294967295. The buffer size
                    // bounds the output, so a very large width is cut off at 63 characters.
                    snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long>(static_cast<int>(value)));
                } else {
                    snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long>(static_cast<DWORD>(value)));
                }
                out += qvplatform::FromUtf8(buffer);
            }
        } else {
            return false;
        }
        i = end - 1;
    }
    return true;
}

} // namespace

// Reading does not clear the code; it stays until the thread's next SetLastError.
QV_EXTERN_C DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

QV_EXTERN_C void WINAPI SetLastError(DWORD code)
{
    t_lastError = code;
}

// Several errno values share one code, so the mapping cannot be reversed. ENOENT alone does not
// tell whether the file or its folder is missing; callers that need the difference ask
// MissingFileError instead. An unlisted value still gives an error code, so a failure is not
// reported as success.
DWORD qvplatform::ErrorFromErrno(int linuxError)
{
    switch (linuxError) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

// Returns the length in UTF-16 units without the terminator, or 0 with the last error set.
// FORMAT_MESSAGE_FROM_STRING is tested first and wins when both source flags are given. The
// language is ignored.
QV_EXTERN_C DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId,
                                        DWORD /*languageId*/, LPWSTR buffer, DWORD size,
                                        va_list* arguments)
{
    WStringView pattern;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        if (!source) return qvplatform::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
        pattern = qvplatform::WideView(static_cast<LPCWSTR>(source));
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        const char16_t* text = FindSystemText(messageId);
        if (!text) return qvplatform::FailWith(ERROR_MR_MID_NOT_FOUND, DWORD{0});
        pattern = text;
    } else {
        // Message tables of modules are not part of our resource bundles.
        return qvplatform::FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND, DWORD{0});
    }

    // The text is built completely before any output is touched, so a failed expansion leaves the
    // caller's buffer alone.
    WString text;
    if (!ExpandInserts(pattern, flags, arguments, text)) {
        return qvplatform::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    }
    // System texts end with a line break, as callers who trim it expect.
    if (flags & FORMAT_MESSAGE_FROM_SYSTEM) text += u"\r\n";

    // In this mode `buffer` is really the address of the caller's pointer, and `size` is a minimum
    // for the allocation instead of a limit. A 10-unit text with size 64 gets 64 units, with size
    // 0 it gets 11. The caller owns the block and frees it with LocalFree.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        if (!buffer) return qvplatform::FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
        const size_t units = std::max<size_t>(text.size() + 1, size);
        auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
        if (!block) return qvplatform::FailWith(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
        qvplatform::CopyToBuffer(text, block, units);
        *reinterpret_cast<LPWSTR*>(buffer) = block;
        return static_cast<DWORD>(text.size());
    }
    // Without allocation the text must fit in `size` units. There is no second chance to learn the
    // needed length: the failure returns 0, not a size.
    if (!qvplatform::CopyToBuffer(text, buffer, size)) {
        return qvplatform::FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    }
    return static_cast<DWORD>(text.size());
}
