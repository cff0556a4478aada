/*
 * Saves HTML pages as MHTML through the message objects and checks the result independently, by
 * having Python's email parser list its parts. The fixture writes a page with a style sheet, one
 * picture that exists and one that does not, and puts known text at the target, so that a replaced
 * target can be told from an untouched one. SavePage carries one HRESULT through its chain of
 * calls, and the failure tests look first at that result and then at the target. The last test
 * needs no fixture and checks the counted strings and variants themselves.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/com.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace {

// Widens char by char without decoding UTF-8, so it suits ASCII paths and URLs only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// SaveWholePage's calls: a message with a configuration builds the body of
// the page and saves its stream over the target.
HRESULT SavePage(const std::string& url, const std::string& target)
{
    // Each step runs only while hr is still S_OK, so the first failure is the one returned. The
    // strings are allocated whatever hr says, which lets them be freed without a test, while
    // stream and configuration start as null because a failed chain may not have reached them.
    IMessage* message = nullptr;
    IConfiguration* configuration = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_Message, nullptr, CLSCTX_INPROC_SERVER, IID_IMessage,
                                  reinterpret_cast<void**>(&message));
    if (hr != S_OK) return hr;
    hr = CoCreateInstance(CLSID_Configuration, nullptr, CLSCTX_INPROC_SERVER, IID_IConfiguration,
                          reinterpret_cast<void**>(&configuration));
    if (hr == S_OK) hr = message->put_Configuration(configuration);
    BSTR page = SysAllocString(Wide(url).c_str());
    BSTR empty = SysAllocString(u"");
    if (hr == S_OK) hr = message->CreateMHTMLBody(page, cdoSuppressNone, empty, empty);
    _Stream* stream = nullptr;
    if (hr == S_OK) hr = message->GetStream(&stream);
    BSTR path = SysAllocString(Wide(target).c_str());
    if (hr == S_OK) hr = stream->SaveToFile(path, adSaveCreateOverWrite);
    SysFreeString(path);
    SysFreeString(page);
    SysFreeString(empty);
    if (stream) stream->Release();
    if (configuration) configuration->Release();
    message->Release();
    return hr;
}

// What Python's email package makes of a file: one line per part.
std::string PartsAsPythonReadsThem(const std::string& path)
{
    // The script stands in the shell's double quotes and therefore uses single quotes itself; the
    // path stands in single quotes and must not contain one. Decoded lengths are printed, so the
    // transfer encoding chosen for a part does not matter.
    const std::string command =
        "python3 -c \"import email,sys\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
        "print(m.get_content_type())\n"
        "for p in m.walk():\n"
        "  if p.is_multipart(): continue\n"
        "  print(p.get_content_type(), p['Content-Location'].rsplit('/',1)[-1], len(p.get_payload(decode=True)))\n"
        "\" '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "<python3 did not run>";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

class WholePage : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/saved";
        page_ = qvtest::WriteFile(folder_ + "/report.html",
                                  "<html><head><link rel='stylesheet' href='report.css'><title>R</title></head>"
                                  "<body><h1>Caf\xC3\xA9</h1><img src='chart.png'><img src='gone.png'></body></html>");
        qvtest::WriteFile(folder_ + "/report.css", "h1 { color: red; }\r\n");
        // The explicit length of 12 is needed because the data holds a zero byte, at which a plain
        // literal would end.
        qvtest::WriteFile(folder_ + "/chart.png", std::string("\x89PNG\r\n\x1a\n\0\x01\x02\x03", 12));
        target_ = folder_ + "/out/report.mht";
        qvtest::WriteFile(target_, "previous");
    }
    std::string folder_;
    std::string page_;
    std::string target_;
};

TEST_F(WholePage, EmailReadsThePageItsStyleSheetAndItsPictures)
{
    ASSERT_EQ(SavePage("file://" + page_, target_), S_OK);
    // The first line is the container's own type; walk() meets the container again and skips it.
    // The style sheet's 20 bytes are 18 characters plus CR LF, so a changed line ending would show
    // here.
    EXPECT_EQ(PartsAsPythonReadsThem(target_),
              "multipart/related\n"
              "text/html report.html " + std::to_string(qvtest::ReadFile(page_).size()) + "\n"
              "text/css report.css 20\n"
              "image/png chart.png 12\n")
        << "a picture that is not there is left out";
}

TEST_F(WholePage, AFailedWriteLeavesThePreviousFile)
{
    // The write and the final move are made to fail in turn, since the old file has to survive
    // either one. Each fault is set back to 0 before the target is read.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_NE(SavePage(page_, target_), S_OK) << "a path is a file URL as well";
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_EQ(qvtest::ReadFile(target_), "previous");
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    EXPECT_NE(SavePage(page_, target_), S_OK);
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
    EXPECT_EQ(qvtest::ReadFile(target_), "previous");
}

TEST_F(WholePage, OnlyFilePagesAndKnownClassesAreServed)
{
    EXPECT_EQ(SavePage("https://example.org/", target_), E_INVALIDARG);
    EXPECT_NE(SavePage("file://" + folder_ + "/missing.html", target_), S_OK);
    EXPECT_EQ(qvtest::ReadFile(target_), "previous");
    // Starts as a non-null value, so that the null found afterwards proves the failed call cleared
    // it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_Message, nullptr, CLSCTX_INPROC_SERVER, IID_IMessage, nullptr), E_POINTER);
}

TEST(Automation, CountedStringsAndVariants)
{
    // The length is passed because the text has a zero inside: 3 + 1 + 3 = 7 characters, or 14
    // bytes in the prefix.
    BSTR text = SysAllocStringLen(u"abc\0def", 7);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(text)[-1], 14u) << "the byte length stands before the text";
    EXPECT_EQ(text[7], 0);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    // VariantClear below frees the string, so a SysFreeString here would free it twice.
    v.bstrVal = text; // the variant owns it now
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    // The size with 8-byte pointers: 8 bytes for the type and reserved words, then a 16-byte
    // union.
    EXPECT_EQ(sizeof(VARIANT), 24u);
}

} // namespace
