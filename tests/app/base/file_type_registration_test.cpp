// The data-file registration as the desktop sees it: the desktop's own
// tools read what "/CF" wrote. The fixture moves HOME and the XDG folders
// into the test's folder, so no test reaches the real user's folders.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/base/file_type_registration.h"
#include "app/base/sorting.h"
#include "common/test_folder.h"
#include "doubles/seam_doubles.h"
#include "platform/core.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/data_file_writer.h"
#include "support/shell_utils.h"

namespace {

// Checks what RegisterDataFileType leaves behind, from two sides: registry values read back
// through the registry API, and the desktop entry, MIME package and handler as the desktop's
// command-line tools see them. The fixture moves the home folders before a test and compares a
// snapshot of the real ones after it. The program folder is plain text ending in a slash, since
// file names are appended to it directly. The Exec quoting is checked by itself in a table at the
// end. Wide copies byte by byte, so it suits ASCII text alone.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A tool's standard output, or "<missing>" when it could not run.
std::string ToolOutput(const std::string& command)
{
    std::string out;
    // Error output joins standard output, so a tool's complaint lands in the text a test compares
    // or prints.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // popen fails when the pipe or the shell cannot be made. A tool that is not installed makes
    // the shell exit with 127, so the text then begins with "<exit 127>".
    if (!pipe) return "<missing>";
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    const int status = pclose(pipe);
    // The exit code goes in front, so a tool that fails silently still does not compare equal to
    // an empty text.
    if (WEXITSTATUS(status) != 0) out = "<exit " + std::to_string(WEXITSTATUS(status)) + "> " + out;
    return out;
}

// Single quotes keep the shell from touching spaces, $ and double quotes. The path itself must not
// hold a single quote.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Reads one text value below HKEY_LOCAL_MACHINE; an empty name means the key's default value. Each
// failure returns its own marker, so a failed comparison shows whether the key, the value or the
// type was wrong.
std::u16string RegistryText(const WCHAR* key, const WCHAR* name)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return u"<no key>";
    // The zero fill ends the text even if the stored value has no terminator. A value larger than
    // the buffer makes the query fail and reads as "<no value>".
    WCHAR buffer[1024] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) return u"<no value>";
    return type == REG_SZ ? std::u16string(buffer) : u"<not text>";
}

// What the real user's folders hold of ours, before and after: a test that
// changed them would show here. The desktop's recent-files list is the
// user's own and changes whenever any program opens a file, so of it only
// what names this test's folder counts.
std::string RealFoldersState()
{
    // The user database is asked, not HOME, because HOME already points into the test's folder
    // when SetUp takes its snapshot.
    const passwd* entry = getpwuid(geteuid());
    const std::string home = entry ? entry->pw_dir : "/nonexistent";
    std::string state;
    for (const char* part : {"/.local/share/applications/quorvel.desktop", "/.local/share/mime/packages/quorvel.xml",
                             "/.config/mimeapps.list"}) {
        // lstat looks at a link itself, not its target. Nanoseconds are kept so that a rewrite
        // within the same second still shows.
        struct stat st {};
        state += std::string(part) + (lstat((home + part).c_str(), &st) == 0
                                          ? ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec)
                                          : ":none") + "\n";
    }
    const std::string recent = qvtest::ReadFile(home + "/.local/share/recently-used.xbel");
    state += std::string("/.local/share/recently-used.xbel names the test folder: ") +
             (recent.find(qvtest::ConfigFolder()) != std::string::npos ? "yes" : "no") + "\n";
    return state;
}

class DataFileRegistration : public testing::Test {
protected:
    void SetUp() override
    {
        home = qvtest::ConfigFolder() + "/home";
        data = home + "/.local/share";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        // With a desktop name set, handler lookup would also consult that desktop's own mimeapps
        // list.
        unsetenv("XDG_CURRENT_DESKTOP");
        before = RealFoldersState();
        // A space, double quotes and a $ in the folder name put the quoting to work in the tests
        // that use it.
        program = qvtest::ConfigFolder() + "/my \"progs\" $HOME/";
    }
    void TearDown() override { EXPECT_EQ(RealFoldersState(), before) << "nothing outside the test folder"; }

    std::string home;
    std::string data;
    std::string before;
    std::string program;
};

TEST_F(DataFileRegistration, TheRegistryHoldsTheDocumentClassAndNoHelpZone)
{
    const std::u16string folder = Wide(program);
    // The first argument is the intranet flag that the last check of this test is about.
    RegisterDataFileType(true, WideView(std::u16string_view(folder)));
    EXPECT_EQ(RegistryText(u"Software\\Classes\\.qv1", u""), u"QuorvelDataFile");
    EXPECT_EQ(RegistryText(u"Software\\Classes\\QuorvelDataFile", u""), u"Quorvel data");
    EXPECT_EQ(RegistryText(u"Software\\Classes\\QuorvelDataFile\\CLSID", u""),
              u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}");
    EXPECT_EQ(RegistryText(u"Software\\Classes\\QuorvelDataFile\\DefaultIcon", u""), folder + u"QUORVEL.EXE,-6108");
    // The quotes around %1 keep a document path with spaces together as one argument.
    EXPECT_EQ(RegistryText(u"Software\\Classes\\QuorvelDataFile\\shell\\Open\\command", u""),
              u"\"" + folder + u"quorvel.exe\" \"%1\"");
    EXPECT_EQ(RegistryText(u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}\\LocalServer32", u""),
              folder + u"QUORVEL.EXE");
    EXPECT_EQ(RegistryText(u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.qv1",
                           u""),
              u"{97e467b4-98c6-4f19-9588-161b7773d6f6}");
    const std::u16string details = RegistryText(u"Software\\Classes\\QuorvelDataFile", u"FullDetails");
    EXPECT_EQ(details.rfind(u"prop:System.PropGroup.Description;", 0), 0u);
    EXPECT_NE(details.find(u"System.Author;System.Document.DateCreated;"), std::u16string::npos);
    // "System.ComputerName" is 19 characters long, so this compares the tail and shows that the
    // long list was stored to its end.
    EXPECT_EQ(details.substr(details.size() - 19), u"System.ComputerName");
    // The intranet flag asked for a lower help zone: no such value is made.
    EXPECT_EQ(RegistryText(u"Software\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions", u"MaxAllowedZone"), u"<no key>");
}

TEST_F(DataFileRegistration, TheOpenCommandOfALongFolderIsCutAt260)
{
    // 1 + 249 + 1 = 251 characters. The opening quote makes 252, so a cut at 260 leaves eight
    // more, "quorvel.", and loses the closing quote and the argument.
    const std::u16string folder = Wide("/" + std::string(249, 'f') + "/");
    ASSERT_EQ(folder.size(), 251u);
    RegisterDataFileType(false, WideView(std::u16string_view(folder)));
    const std::u16string command = RegistryText(u"Software\\Classes\\QuorvelDataFile\\shell\\Open\\command", u"");
    EXPECT_EQ(command, (u"\"" + folder + u"quorvel.exe\" \"%1\"").substr(0, 260));
}

TEST_F(DataFileRegistration, TheDesktopsToolsAcceptTheEntryTheTypeAndTheHandler)
{
    // The desktop takes an application only when its program is there.
    const std::string file = qvtest::WriteFile(program + "quorvel", "#!/bin/sh\n");
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    const std::u16string folder = Wide(program);
    RegisterDataFileType(false, WideView(std::u16string_view(folder)));
    const std::string entry = data + "/applications/quorvel.desktop";
    const std::string text = qvtest::ReadFile(entry);
    // Worked out by hand: inside the quotes " and $ take a backslash, and
    // the string value doubles every backslash.
    const std::string exec = "Exec=\"" + qvtest::ConfigFolder() + "/my \\\\\"progs\\\\\" \\\\$HOME/quorvel\" %f\n";
    EXPECT_NE(text.find(exec), std::string::npos) << text;
    EXPECT_NE(text.find("MimeType=application/x-quorvel-data;\n"), std::string::npos);
    EXPECT_NE(text.find("NoDisplay=true\n"), std::string::npos);
    EXPECT_NE(text.find("Name=Quorvel\n"), std::string::npos);
    // The validator prints nothing and exits with 0 for a good entry; a warning or an error code
    // would make this text non-empty.
    EXPECT_EQ(ToolOutput("desktop-file-validate " + Quoted(entry)), "");

    // The space and the colon matter for the recent-files check below: in the link the space is
    // written %20 and the colon stays.
    const std::string document = qvtest::ConfigFolder() + "/run 10:30.qv1";
    const std::u16string wideDocument = Wide(document);
    ASSERT_TRUE(CloseQuorvelFile(CreateQuorvelFile(wideDocument.c_str())));
    EXPECT_NE(ToolOutput("gio info -a standard::content-type " + Quoted(document)).find(
                  "standard::content-type: application/x-quorvel-data"),
              std::string::npos);
    // The expected sentence is gio's English message, so a translated one would not match.
    const std::string handler = ToolOutput("gio mime application/x-quorvel-data");
    EXPECT_NE(handler.find("Default application for “application/x-quorvel-data”: quorvel.desktop"),
              std::string::npos)
        << handler << qvtest::ReadFile(home + "/.config/mimeapps.list");

    ASSERT_EQ(AddToRecentDocs(SHARD_PATHW, wideDocument.c_str()), 1);
    const std::string list = data + "/recently-used.xbel";
    // local-name() finds the mime-type element without its namespace prefix having been declared
    // to xmllint. The tool ends its answer with a line break, hence the \n in the expected text.
    const std::string mime = ToolOutput("xmllint --xpath \"string(//bookmark[@href='file://" + qvtest::ConfigFolder() +
                                 "/run%2010:30.qv1']//*[local-name()='mime-type']/@type)\" " + Quoted(list));
    EXPECT_EQ(mime, "application/x-quorvel-data\n");
}

TEST_F(DataFileRegistration, ASecondRegistrationWritesTheSameBytes)
{
    const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
    // Set before the first registration, since this test also compares the icon file, and cleared
    // at the end so that no later test meets a freed library handle.
    SharedResourceLibrary = LoadLibraryW(Wide(shared).c_str());
    ASSERT_NE(SharedResourceLibrary, nullptr);
    const std::u16string folder = Wide(program);
    RegisterDataFileType(false, WideView(std::u16string_view(folder)));
    const std::string entry = qvtest::ReadFile(data + "/applications/quorvel.desktop");
    const std::string package = qvtest::ReadFile(data + "/mime/packages/quorvel.xml");
    // Two empty texts would also compare equal, so both files must have content before the second
    // run.
    ASSERT_FALSE(entry.empty());
    ASSERT_FALSE(package.empty());
    RegisterDataFileType(false, WideView(std::u16string_view(folder)));
    EXPECT_EQ(qvtest::ReadFile(data + "/applications/quorvel.desktop"), entry);
    EXPECT_EQ(qvtest::ReadFile(data + "/mime/packages/quorvel.xml"), package);
    // The icon's file name is the MIME type with its slash turned into a dash.
    EXPECT_EQ(qvtest::ReadFile(data + "/icons/hicolor/48x48/mimetypes/application-x-quorvel-data.png"),
              qvtest::ReadFile(QV_TEST_DATA_DIR "/../../../../lang/data_file.png"))
        << "the data file's icon for the desktop";
    FreeLibrary(SharedResourceLibrary);
    SharedResourceLibrary = nullptr;
}

// A program path and the Exec value expected for it, as it stands in the file. One backslash
// becomes two by the quoting and four by the string escape, so eight in the literal. A percent
// sign is doubled because a single one starts a field code, and a line break becomes \n.
struct ExecCase {
    const char16_t* path;
    const char* exec;
};

// Each worked out by hand: quoting rules of the Exec key, then the escapes
// of a string value.
const ExecCase kExecCases[] = {
    {u"/opt/quorvel/quorvel", "\"/opt/quorvel/quorvel\" %f"},
    {u"/a b/quorvel", "\"/a b/quorvel\" %f"},
    {u"/a`b/quorvel", "\"/a\\\\`b/quorvel\" %f"},
    {u"/100%/quorvel", "\"/100%%/quorvel\" %f"},
    {u"/a\\b/quorvel", "\"/a\\\\\\\\b/quorvel\" %f"},
    {u"/a\nb/quorvel", "\"/a\\nb/quorvel\" %f"},
};

TEST(DesktopEntryExec, NoCharacterOfTheProgramPathChangesTheCommand)
{
    for (const ExecCase& c : kExecCases) {
        EXPECT_EQ(DesktopEntryExec(WideView(std::u16string_view(c.path))), c.exec) << c.exec;
    }
    // The path has 1 + 400 + 8 = 409 characters, and two quotes and " %f" add 5, giving 414. The
    // limit of 260 on the registry's open command does not apply here.
    const std::u16string longPath = u"/" + std::u16string(400, u'x') + u"/quorvel";
    EXPECT_EQ(DesktopEntryExec(WideView(std::u16string_view(longPath))).size(), longPath.size() + 5)
        << "never cut";
}

} // namespace
