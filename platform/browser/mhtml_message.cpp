// MHTML messages of pages, and the message, configuration and stream
// objects that hand them over.
#include "platform/browser/mhtml_message.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/browser/html_document.h"
#include "platform/browser/navigation_policy.h"
#include "platform/core/com_object.h"
#include "platform/core/text.h"
#include "platform/errors.h"
#include "platform/files.h"

QV_EXTERN_C const CLSID CLSID_Message = {0xCD000001, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
QV_EXTERN_C const CLSID CLSID_Configuration = {0xCD000002, 0x8B95, 0x11D1,
                                               {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
QV_EXTERN_C const IID IID_IMessage = {0xCD000020, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
QV_EXTERN_C const IID IID_IConfiguration = {0xCD000022, 0x8B95, 0x11D1,
                                            {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
QV_EXTERN_C const IID IID__Stream = {0x00000565, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

namespace qvplatform {

namespace {

// An empty file succeeds with empty bytes: the insertion then fails on `out`, not on `in`, and the
// result looks at `in`. An empty path or a file that does not open gives false and leaves `bytes`
// as it was.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return !in.bad();
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = static_cast<unsigned char>(bytes[i]);
        const uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        // Missing bytes count as zero and their digits become =. The two bytes of "Ma" give 4D6100
        // in hex, whose groups 19, 22 and 4 come out as TWE=.
        const uint32_t triple = b0 << 16 | b1 << 8 | b2;
        out += kDigits[triple >> 18 & 63];
        out += kDigits[triple >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[triple & 63] : '=';
        column += 4;
        // 19 groups of four digits fill a line, that is 57 input bytes. The reset to 0 keeps the
        // closing test below from adding a second line end after a full last line.
        if (column >= 76) {
            out += "\r\n";
            column = 0;
        }
    }
    if (column > 0) out += "\r\n";
    return out;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// A style sheet is typed by its role, whatever its file name; a picture goes by its ending, in
// upper or lower case, and an unknown ending falls back to plain bytes.
std::string ContentTypeOf(const std::string& path, bool styleSheet)
{
    if (styleSheet) return "text/css";
    const std::string name = Lower(path);
    const auto ends = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".gif")) return "image/gif";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".bmp")) return "image/bmp";
    return "application/octet-stream";
}

// Header values stay on one line and within ASCII.
std::string HeaderText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Works on bytes, so a two-byte UTF-8 character becomes two underscores. A line break in a
        // page title is replaced too and cannot begin a new header line.
        out += u < 0x20 || u >= 0x7F ? '_' : c;
    }
    return out;
}

std::string DateHeader()
{
    const time_t now = time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    char text[64];
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

std::string Boundary()
{
    GUID guid{};
    CoCreateGuid(&guid);
    char text[64];
    // 23 characters of prefix and 16 hex digits make 39, within the buffer and MIME's limit of 70.
    // The part bodies are base64, which has no hyphen, so no body line can be taken for a
    // boundary.
    snprintf(text, sizeof text, "----=_NextPart_Quorvel_%08X%04X%04X", guid.Data1, guid.Data2, guid.Data3);
    return text;
}

void AppendPart(std::string& message, const std::string& boundary, const std::string& type,
                const std::string& location, std::string_view bytes)
{
    message += "--" + boundary + "\r\n";
    message += "Content-Type: " + type + "\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    // The empty line after this header ends the part's headers; without it the base64 text would
    // be read as part of them. `type` is written as given, so it must already be fit for a header.
    message += "Content-Location: " + HeaderText(location) + "\r\n\r\n";
    message += Base64Lines(bytes);
    message += "\r\n";
}

// Holds its own copy of the message, so it stays valid after the Message that made it is released
// or builds another body.
class Stream final : public DirectDispatchObject<_Stream, IID__Stream, IID_IDispatch> {
public:
    explicit Stream(std::string bytes) : bytes_(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE get_Size(LONG* size) override
    {
        if (!size) return E_POINTER;
        *size = static_cast<LONG>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR path, LONG options) override
    {
        if (!path || !path[0]) return E_INVALIDARG;
        if (options != adSaveCreateNotExist && options != adSaveCreateOverWrite) return E_INVALIDARG;
        if (options == adSaveCreateNotExist && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        }
        // The file is replaced whole, or not at all.
        WCHAR temporary[MAX_PATH];
        HANDLE file = QvCreateDocumentReplacement(path, 0, temporary, MAX_PATH);
        if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
        size_t done = 0;
        while (done < bytes_.size()) {
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes_.size() - done, 1 << 20));
            DWORD written = 0;
            // A short write counts as failure. The error is read before the clean-up, whose own
            // calls could change it, and ERROR_WRITE_FAULT is used when no code was set, so that a
            // failure is not returned as success.
            if (!WriteFile(file, bytes_.data() + done, piece, &written, nullptr) || written != piece) {
                const DWORD error = GetLastError();
                QvAbandonReplacement(file, temporary);
                return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
            }
            done += piece;
        }
        if (!QvCommitReplacement(file, temporary, path)) {
            const DWORD error = GetLastError();
            return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
        }
        CloseHandle(file);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    std::string bytes_;
};

class Configuration final
    : public DirectDispatchObject<IConfiguration, IID_IConfiguration, IID_IDispatch> {};

// CreateMHTMLBody must succeed before GetStream, which otherwise answers E_FAIL. The configuration
// is held by reference and handed back, but it does not affect the message built.
class Message final : public DirectDispatchObject<IMessage, IID_IMessage, IID_IDispatch> {
public:
    ~Message() override
    {
        if (configuration_) configuration_->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Configuration(IConfiguration** configuration) override
    {
        if (!configuration) return E_POINTER;
        *configuration = configuration_;
        if (configuration_) configuration_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Configuration(IConfiguration* configuration) override
    {
        // The new reference is taken before the old one is released; putting the object already
        // held could otherwise destroy it in between.
        if (configuration) configuration->AddRef();
        if (configuration_) configuration_->Release();
        configuration_ = configuration;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE putref_Configuration(IConfiguration* configuration) override
    {
        return put_Configuration(configuration);
    }
    HRESULT STDMETHODCALLTYPE CreateMHTMLBody(BSTR url, CdoMHTMLFlags, BSTR, BSTR) override
    {
        if (!url) return E_INVALIDARG;
        std::string message;
        // Built in a local string, so a failure leaves an earlier body in place for GetStream.
        const HRESULT hr = BuildMhtmlMessage(PageUrlFor(ToUtf8(WideView(url))), message);
        if (hr != S_OK) return hr;
        body_ = std::move(message);
        haveBody_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStream(_Stream** stream) override
    {
        if (!stream) return E_POINTER;
        *stream = nullptr;
        if (!haveBody_) return E_FAIL;
        *stream = new (std::nothrow) Stream(body_);
        return *stream ? S_OK : E_OUTOFMEMORY;
    }

private:
    IConfiguration* configuration_ = nullptr;
    std::string body_;
    bool haveBody_ = false;
};

template <typename Object>
HRESULT MakeObject(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* made = new (std::nothrow) Object();
    if (!made) return E_OUTOFMEMORY;
    // QueryInterface takes the caller's reference and Release gives up the one from creation. When
    // the interface is not supported, that Release destroys the object.
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

} // namespace

// The page is read from the file behind the URL and put in byte for byte; parsing serves just to
// find the title, style sheets and pictures. E_INVALIDARG means the URL yields no file path, and a
// failed read is reported as file not found. On either failure `message` stays empty.
HRESULT BuildMhtmlMessage(const std::string& url, std::string& message)
{
    message.clear();
    const std::string path = FilePathOfUrl(url);
    if (path.empty()) return E_INVALIDARG;
    std::string page;
    if (!ReadWhole(path, page)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::unique_ptr<HtmlDocument> document = HtmlDocument::Parse(page);
    const std::string boundary = Boundary();

    message = "From: <Saved by Quorvel>\r\n";
    message += "Subject: " + HeaderText(ToUtf8(document->title())) + "\r\n";
    message += "Date: " + DateHeader() + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" + boundary + "\"\r\n\r\n";
    message += "This is a multi-part message in MIME format.\r\n\r\n";
    // The page goes first because a multipart/related reader takes the first part as the root when
    // no other is named.
    AppendPart(message, boundary, "text/html; charset=\"utf-8\"", url, page);

    const auto addLinked = [&](const std::vector<std::string>& hrefs, bool styleSheets) {
        for (const std::string& href : hrefs) {
            // A part is labelled with its href resolved against the page's URL, which is also the
            // page's Content-Location. A reader that resolves the same href arrives at the same
            // label, so the page needs no rewriting.
            const std::string location = ResolveUrl(url, href);
            const std::string partPath = FilePathOfUrl(location);
            std::string bytes;
            if (partPath.empty() || !ReadWhole(partPath, bytes)) continue; // a missing part is left out
            AppendPart(message, boundary, ContentTypeOf(partPath, styleSheets), location, bytes);
        }
    };
    addLinked(document->styleSheets(), true);
    addLinked(document->pictures(), false);
    message += "--" + boundary + "--\r\n";
    return S_OK;
}

HRESULT CreateMessageObject(REFIID iid, void** object) { return MakeObject<Message>(iid, object); }
HRESULT CreateConfigurationObject(REFIID iid, void** object) { return MakeObject<Configuration>(iid, object); }

} // namespace qvplatform
