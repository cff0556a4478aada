// Shell links as desktop entries: what the entry holds, the program's path
// quoted so that no character of it changes the command, the launcher's
// mode, and the failures Save answers.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/errors.h"
#include "platform/shell.h"

namespace {

// Each of the two pointers holds its own reference, so the destructor releases both. If creation
// fails, both stay null. EXPECT records a failure without leaving the constructor, so a test
// asserts the pointer itself before it calls through it.
struct Link {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    Link()
    {
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)),
                  S_OK);
        if (link) {
            EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
        }
    }
    ~Link()
    {
        if (file) file->Release();
        if (link) link->Release();
    }
};

// The test folders are ASCII paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A result below the buffer's size means that the text and its terminator fitted.
std::string ExecOf(const std::u16string& program)
{
    char text[1024];
    EXPECT_LT(QvDesktopEntryExec(program.c_str(), text, sizeof text), sizeof text);
    return text;
}

TEST(ShellLink, SavesALauncherOfTheProgram)
{
    Link made;
    ASSERT_TRUE(made.file);
    EXPECT_EQ(made.link->SetPath(u"/opt/quorvel/quorvel"), S_OK);
    EXPECT_EQ(made.link->SetDescription(u"Statistics\nfor all"), S_OK);
    // IsDirty answers S_OK for unsaved changes and S_FALSE for none, so both are successes and the
    // exact value has to be compared.
    EXPECT_EQ(made.file->IsDirty(), S_OK);
    const std::string path = qvtest::ConfigFolder() + "/Quorvel.desktop";
    // With a file already at the target, Save has to replace its contents and leave the launcher's
    // mode on it.
    qvtest::WriteFile(path, "an older file");
    ASSERT_EQ(made.file->Save(Wide(path).c_str(), TRUE), S_OK);
    EXPECT_EQ(made.file->IsDirty(), S_FALSE);
    // The line break in the description comes out as a backslash and an n. Written raw, it would
    // end the Comment line and start a line of its own.
    EXPECT_EQ(qvtest::ReadFile(path), "[Desktop Entry]\nType=Application\nName=Quorvel\nComment=Statistics\\nfor all\n"
                                      "Exec=\"/opt/quorvel/quorvel\" %f\nIcon=quorvel\nTerminal=false\n"
                                      "Categories=Science;Math;\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    LPOLESTR saved = nullptr;
    ASSERT_EQ(made.file->GetCurFile(&saved), S_OK);
    EXPECT_EQ(std::u16string(saved), Wide(path));
    CoTaskMemFree(saved);
    WCHAR program[64];
    EXPECT_EQ(made.link->GetPath(program, 64, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(program), u"/opt/quorvel/quorvel");
}

TEST(ShellLink, ThePathIsQuotedSoThatNothingInItChangesTheCommand)
{
    struct Case {
        std::u16string program;
        std::string exec;
    };
    // Two escapings are stacked. Quoting puts a backslash before a quote, dollar, backtick or
    // backslash, and the entry's string rules then double each backslash. So one backslash in the
    // path becomes two, then four. A percent sign is doubled because it would start a field code
    // like %f.
    const Case cases[] = {
        {u"/opt/my programs/quorvel", "\"/opt/my programs/quorvel\" %f"},
        {u"/opt/a\"b/quorvel", "\"/opt/a\\\\\"b/quorvel\" %f"},
        {u"/opt/$HOME/quorvel", "\"/opt/\\\\$HOME/quorvel\" %f"},
        {u"/opt/`id`/quorvel", "\"/opt/\\\\`id\\\\`/quorvel\" %f"},
        {u"/opt/100%/quorvel", "\"/opt/100%%/quorvel\" %f"},
        {u"/opt/back\\slash/quorvel", "\"/opt/back\\\\\\\\slash/quorvel\" %f"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExecOf(c.program), c.exec);
    char small[4] = "xyz";
    // The answer is the length needed, even when the text does not fit.
    EXPECT_GT(QvDesktopEntryExec(u"/opt/quorvel", small, sizeof small), 3u);
    EXPECT_EQ(small[0], 0) << "too small: only the terminator";
}

TEST(ShellLink, SaveAnswersWhatFailed)
{
    Link empty;
    ASSERT_TRUE(empty.file);
    const std::string path = qvtest::ConfigFolder() + "/x.desktop";
    EXPECT_EQ(empty.file->Save(Wide(path).c_str(), FALSE), E_INVALIDARG) << "no program";
    EXPECT_EQ(empty.file->Load(Wide(path).c_str(), 0), E_NOTIMPL);
    Link made;
    made.link->SetPath(u"/opt/quorvel/quorvel");
    EXPECT_EQ(made.file->Save(nullptr, FALSE), E_INVALIDARG);
    const std::string missing = qvtest::ConfigFolder() + "/no such folder/x.desktop";
    EXPECT_EQ(made.file->Save(Wide(missing).c_str(), FALSE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    LPOLESTR saved = nullptr;
    // Neither refused Save left a current file behind, so there is no name to return.
    EXPECT_EQ(made.file->GetCurFile(&saved), S_FALSE);
    EXPECT_EQ(saved, nullptr);
    IUnknown* other = nullptr;
    EXPECT_EQ(made.link->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&other)), S_OK);
    other->Release();
}

} // namespace
