// The resource-script compiler. A script is first read line by line
// (directives, comments, conditional parts), which gives a list of tokens,
// each with its file and line; the statements are then parsed from that
// list into bundle entries in the binary layouts the loaders read in place.
#include "platform/resources/script_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "platform/resources/script_symbols.h"

namespace qvplatform::resources {
namespace {

// Raised inside the compiler only; CompileScriptText turns it into a result.
struct ScriptError {
    // Already carries the place, as file(line): reason, so it stays readable after the Compiler
    // and the file names it owns are gone.
    std::string message;
};

enum class TokenKind { Number, String, Word, Punct, End };

struct Token {
    // A fresh token is an end token; EvaluateText relies on this when it closes its token list.
    TokenKind kind = TokenKind::End;
    std::string text;  // word, punctuation, or the string's UTF-8 bytes
    // Looked at only by ParseData, to choose between UTF-16 units and plain bytes. Text elsewhere
    // becomes UTF-16 with or without the prefix.
    bool wide = false; // L"..." strings
    // Looked at only by ParseData, where it makes a number four bytes wide instead of two.
    bool isLong = false; // numbers ending in L
    // As read, a number lies between 0 and 0xFFFFFFFF. A minus sign is a token of its own, and the
    // 64 bits leave room for negative results and for sums.
    int64_t value = 0;
    // Borrowed, not owned. It must be set before the token is passed to Fail, which reads through
    // it.
    const std::string* file = nullptr;
    int line = 0;
};

// The script itself is at depth 0, so includes may nest sixteen levels below it.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxDefineDepth = 32;
constexpr int kMaxExpressionDepth = 200;
constexpr uint16_t kDefaultLanguage = 0x0409;

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// Appends at the end, unlike the function of the same name in bundle_format.cpp, which writes at a
// given place. Only the low 16 bits are kept, which is how Put32 and the negative numbers cast by
// callers come out right.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(std::vector<uint8_t>& out, const WString& text)
{
    for (char16_t c : text) Put16(out, c);
    Put16(out, 0);
}

// Pads by the length of this vector alone. The result is aligned in the bundle because WriteBundle
// starts each entry's data on a four-byte boundary.
void AlignTo4(std::vector<uint8_t>& out)
{
    while (out.size() % 4) out.push_back(0);
}

// Each byte passes through uint8_t because char may be signed; a byte of 0x80 or more would
// otherwise fill the upper bits with ones. The caller must have checked that at + 1 lies inside
// the bytes.
uint16_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | (static_cast<uint32_t>(Get16(bytes, at + 2)) << 16);
}

// A name or ordinal field of a template: absent, a number, or text.
struct NameOrOrdinal {
    enum { None, Ordinal, Text } kind = None;
    uint16_t ordinal = 0;
    WString text;
};

// A number is marked by a leading 0xFFFF, while text ends with a zero unit. An absent field and an
// empty text therefore come out the same, as a single zero word.
void PutNameOrOrdinal(std::vector<uint8_t>& out, const NameOrOrdinal& field)
{
    switch (field.kind) {
    case NameOrOrdinal::None: Put16(out, 0); break;
    case NameOrOrdinal::Ordinal: Put16(out, 0xFFFF); Put16(out, field.ordinal); break;
    case NameOrOrdinal::Text: PutText(out, field.text); break;
    }
}

// Holds all state of one compilation. Run first reads every line, with includes expanded in place,
// into tokens_, and only then parses that list from front to back through Peek and Next. Each
// statement builds its bytes and hands them to Add, except strings, which gather in strings_ until
// EmitStringTables. Errors are thrown by Fail and end the whole run, so a parsing method need not
// undo anything. EvaluateText makes further short-lived Compilers to work out the value of a
// #define or an #if line.
class Compiler {
public:
    explicit Compiler(std::vector<std::string> searchFolders)
        : searchFolders_(std::move(searchFolders)) {}

    // Meant for one call on a new Compiler, followed by TakeEntries: the token list, the position
    // and the entries are not reset here.
    void Run(const std::string& text, const std::string& fileName)
    {
        Preprocess(text, fileName, 0);
        Token end;
        end.kind = TokenKind::End;
        end.file = tokens_.empty() ? FileName(fileName) : tokens_.back().file;
        end.line = tokens_.empty() ? 1 : tokens_.back().line;
        // Next does not step past this token, so Peek has something to return however far parsing
        // runs. It takes the place of the last real token, so that an error such as a missing END
        // names a line of the script.
        tokens_.push_back(end);
        while (Peek().kind != TokenKind::End) ParseStatement();
        // Held back until all statements are read, because the strings of one block may come from
        // several STRINGTABLE statements.
        EmitStringTables();
    }

    // Moves the list out, so a second call has nothing useful to give.
    std::vector<BundleEntry> TakeEntries() { return std::move(entries_); }

private:
    // ---- errors and files ------------------------------------------------
    [[noreturn]] void Fail(const std::string& file, int line, const std::string& reason)
    {
        throw ScriptError{file + "(" + std::to_string(line) + "): " + reason};
    }

    [[noreturn]] void Fail(const Token& at, const std::string& reason)
    {
        Fail(*at.file, at.line, reason);
    }

    const std::string* FileName(const std::string& name)
    {
        // Each name has its own allocation, so the pointers kept in tokens stay good while this
        // vector grows. A name is added for each file read and stays until the Compiler goes.
        fileNames_.push_back(std::make_unique<std::string>(name));
        return fileNames_.back().get();
    }

    static std::string FolderOf(const std::string& path)
    {
        // For a file directly under the root the result is empty, and FindFile's folder + "/" +
        // name still gives a path from the root.
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }

    // Beside the file that names it first, then in the search folders.
    std::string FindFile(const std::string& name, const Token& at)
    {
        std::vector<std::string> folders{FolderOf(*at.file)};
        folders.insert(folders.end(), searchFolders_.begin(), searchFolders_.end());
        for (const std::string& folder : folders) {
            // An absolute name ignores the folders; the loop then tries the same path for each one
            // before it fails.
            const std::string path = name.starts_with('/') ? name : folder + "/" + name;
            std::ifstream probe(path, std::ios::binary);
            if (probe) return path;
        }
        Fail(at, "cannot find file \"" + name + "\"");
    }

    // ---- reading lines ---------------------------------------------------
    void Preprocess(const std::string& text, const std::string& fileName, int depth)
    {
        const std::string* file = FileName(fileName);
        // The list belongs to this call, so an #if opened in an included file must be closed in
        // that file and cannot reach into the one that includes it.
        std::vector<bool> active; // one per open #if
        bool inComment = false;
        int lineNumber = 0;
        size_t start = 0;
        // The comparison allows start to equal the size, so an empty text, or one that ends in a
        // line feed, still gets a last, empty line. The break at the bottom ends the loop there.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Comments go before the test for '#', so a directive inside a comment has no effect.
            // Skipped lines pass through here too; otherwise a block comment that opens or closes
            // among them would leave inComment wrong for the lines after.
            line = StripComments(line, inComment);
            const size_t first = line.find_first_not_of(" \t");
            // A line counts only if every enclosing condition holds. An inner #else may turn its
            // own entry true inside a skipped part, and the outer false still keeps the lines out.
            const bool on = std::find(active.begin(), active.end(), false) == active.end();
            if (first != std::string::npos && line[first] == '#') {
                Directive(line.substr(first + 1), file, lineNumber, depth, active, on);
            } else if (on) {
                TokenizeLine(line, file, lineNumber);
            }
            if (end == text.size()) break;
        }
        if (!active.empty()) Fail(*file, lineNumber, "#if without #endif");
    }

    static std::string StripComments(const std::string& line, bool& inComment)
    {
        std::string out;
        bool inString = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (inComment) {
                if (line.compare(i, 2, "*/") == 0) {
                    inComment = false;
                    ++i;
                    out += ' ';
                }
                continue;
            }
            if (inString) {
                out += line[i];
                // The character after a backslash is copied unseen, so \" does not end the string
                // and a // that follows inside it is kept. A doubled quote needs no case here: it
                // ends the string and at once opens it again.
                if (line[i] == '\\' && i + 1 < line.size()) out += line[++i];
                else if (line[i] == '"') inString = false;
                continue;
            }
            if (line.compare(i, 2, "//") == 0) break;
            if (line.compare(i, 2, "/*") == 0) {
                inComment = true;
                ++i;
                continue;
            }
            if (line[i] == '"') inString = true;
            out += line[i];
        }
        return out;
    }

    void Directive(const std::string& rest, const std::string* file, int line, int depth,
                   std::vector<bool>& active, bool on)
    {
        std::istringstream in(rest);
        std::string word;
        in >> word;
        std::string argument;
        std::getline(in, argument);
        const size_t first = argument.find_first_not_of(" \t");
        argument = first == std::string::npos ? std::string() : argument.substr(first);
        while (!argument.empty() && (argument.back() == ' ' || argument.back() == '\t')) {
            argument.pop_back();
        }
        if (word == "endif") {
            if (active.empty()) Fail(*file, line, "#endif without #if");
            active.pop_back();
        } else if (word == "else") {
            if (active.empty()) Fail(*file, line, "#else without #if");
            // Flips only the innermost condition. It runs inside skipped parts as well, where it
            // keeps the nesting in step.
            active.back() = !active.back();
        } else if (word == "ifdef" || word == "ifndef") {
            // An entry is pushed even inside a skipped part, since the matching #endif will pop
            // one. The name is looked up as written, with regard to case, and a built-in symbol
            // does not count as defined.
            const bool defined = defines_.count(argument) != 0;
            active.push_back(word == "ifdef" ? defined : !defined);
        } else if (word == "if") {
            // The expression is not worked out inside a skipped part, so a name unknown there is
            // no error. The entry is pushed all the same, for its #endif.
            active.push_back(on && EvaluateText(argument, file, line, 0) != 0);
        } else if (!on) {
            // The conditions above had to be handled to keep the nesting right; the directives
            // below act on the script, so a skipped part ignores them, unknown ones included.
            return;
        } else if (word == "define") {
            size_t nameEnd = 0;
            while (nameEnd < argument.size() &&
                   (std::isalnum(static_cast<unsigned char>(argument[nameEnd])) ||
                    argument[nameEnd] == '_')) {
                ++nameEnd;
            }
            if (nameEnd == 0) Fail(*file, line, "#define without a name");
            if (nameEnd < argument.size() && argument[nameEnd] == '(') {
                Fail(*file, line, "macros with arguments are not supported");
            }
            // The value stays as text and is worked out at each use, so it may refer to names
            // defined further down. With "#define A B + 1" and "#define B 2" after it, A gives 3.
            // A name without a value serves #ifdef but fails where a number is needed.
            std::string value = argument.substr(nameEnd);
            const size_t valueStart = value.find_first_not_of(" \t");
            value = valueStart == std::string::npos ? std::string() : value.substr(valueStart);
            // A second #define of the same name replaces the first without complaint.
            defines_[argument.substr(0, nameEnd)] = value;
        } else if (word == "undef") {
            defines_.erase(argument);
        } else if (word == "include") {
            Include(argument, file, line, depth);
        } else if (word == "pragma") {
            // Code-page and other pragmas change nothing here: scripts are UTF-8.
        } else if (word == "error") {
            Fail(*file, line, "#error " + argument);
        } else {
            Fail(*file, line, "unknown directive #" + word);
        }
    }

    void Include(const std::string& argument, const std::string* file, int line, int depth)
    {
        if (argument.size() < 2 ||
            !((argument.front() == '"' && argument.back() == '"') ||
              (argument.front() == '<' && argument.back() == '>'))) {
            Fail(*file, line, "#include needs a file name in quotes");
        }
        // Also what stops a file that includes itself.
        if (depth >= kMaxIncludeDepth) Fail(*file, line, "#include nested too deeply");
        Token at;
        at.file = file;
        at.line = line;
        const std::string path = FindFile(argument.substr(1, argument.size() - 2), at);
        std::string text;
        if (!ReadWholeFile(path, text)) Fail(*file, line, "cannot read \"" + path + "\"");
        // The included file's tokens go onto the same list before the next line of this file is
        // read, so its statements and defines take effect at the place of the #include.
        Preprocess(text, path, depth + 1);
    }

    void TokenizeLine(const std::string& line, const std::string* file, int lineNumber)
    {
        size_t i = 0;
        while (i < line.size()) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            Token token;
            token.file = file;
            token.line = lineNumber;
            if (std::isspace(c)) {
                ++i;
                continue;
            }
            // Must be tested before the branch for words, which would otherwise take the L as a
            // name and leave a plain string behind it.
            if ((c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"') {
                token.wide = true;
                ++i;
                i = ReadString(line, i, token);
            } else if (c == '"') {
                i = ReadString(line, i, token);
            } else if (std::isdigit(c)) {
                i = ReadNumber(line, i, token);
            } else if (std::isalpha(c) || c == '_') {
                size_t end = i;
                // A dot counts as part of a word after its first character, so main.menu is a
                // single name.
                while (end < line.size() &&
                       (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_' ||
                        line[end] == '.')) {
                    ++end;
                }
                token.kind = TokenKind::Word;
                token.text = line.substr(i, end - i);
                i = end;
            } else if (std::string_view(",{}()|&+-~").find(static_cast<char>(c)) !=
                       std::string_view::npos) {
                token.kind = TokenKind::Punct;
                token.text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                Fail(*file, lineNumber, std::string("unexpected character '") +
                                            static_cast<char>(c) + "'");
            }
            tokens_.push_back(std::move(token));
        }
    }

    // Expects i at the opening quote and returns the index just past the closing one. The text is
    // gathered with escapes already resolved, so callers never see the script's own spelling.
    size_t ReadString(const std::string& line, size_t i, Token& token)
    {
        token.kind = TokenKind::String;
        ++i; // the opening quote
        while (true) {
            // Strings cannot run on to the next line, as only one line is passed in.
            if (i >= line.size()) Fail(*token.file, token.line, "string not closed");
            const char c = line[i];
            if (c == '"') {
                // "say ""hi""" gives say "hi". The quote after this one has to be looked at before
                // the string can be taken as closed.
                if (i + 1 < line.size() && line[i + 1] == '"') { // "" stands for one quote
                    token.text += '"';
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            if (c == '\\' && i + 1 < line.size()) {
                const char e = line[i + 1];
                i += 2;
                switch (e) {
                case 'n': token.text += '\n'; break;
                case 'r': token.text += '\r'; break;
                case 't': token.text += '\t'; break;
                case 'a': token.text += '\b'; break;
                // The zero is kept in the middle of the text, since std::string counts its bytes.
                // Only this one digit is an escape: \012 gives a zero followed by the characters 1
                // and 2.
                case '0': token.text += '\0'; break;
                case '\\': token.text += '\\'; break;
                case '"': token.text += '"'; break;
                default: Fail(*token.file, token.line, std::string("unknown escape \\") + e);
                }
                continue;
            }
            token.text += c;
            ++i;
        }
    }

    // Reads digits, then any run of L and U suffixes, and returns the index after them. A leading
    // zero does not mean octal: 010 is ten. Signs are not handled here but in ParseUnary.
    size_t ReadNumber(const std::string& line, size_t i, Token& token)
    {
        token.kind = TokenKind::Number;
        int base = 10;
        if (line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0) {
            base = 16;
            i += 2;
        }
        uint64_t value = 0;
        size_t digits = 0;
        while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
            const char c = line[i];
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            // In base ten a letter from a to f ends the digits. For 12ab the loop stops at a, no
            // suffix matches, and the last test reports a malformed number.
            if (digit >= base) break;
            value = value * base + digit;
            // Tested after every digit, so the value before each step fits in 32 bits and the
            // 64-bit product cannot overflow, however many digits follow.
            if (value > 0xFFFFFFFFull) Fail(*token.file, token.line, "number too large");
            ++digits;
            ++i;
        }
        if (digits == 0) Fail(*token.file, token.line, "number without digits");
        while (i < line.size() && std::string_view("LlUu").find(line[i]) != std::string_view::npos) {
            if (line[i] == 'L' || line[i] == 'l') token.isLong = true;
            ++i;
        }
        if (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) {
            Fail(*token.file, token.line, "malformed number");
        }
        token.value = static_cast<int64_t>(value);
        return i;
    }

    // The value of a #define, or of an #if line.
    int64_t EvaluateText(const std::string& text, const std::string* file, int line, int depth)
    {
        // A #define that names itself is caught by depth alone: with "#define A A" each look-up
        // adds one, from 1 for the use in a statement, until 33 fails here. An honest chain of
        // names may be as long as the limit.
        if (depth > kMaxDefineDepth) Fail(*file, line, "#define refers to itself");
        // A separate Compiler gives the text its own token list and position, so the outer list
        // neither grows nor moves while a statement holds references into it. The defines are
        // copied, as the text may use them.
        Compiler inner(searchFolders_);
        inner.defines_ = defines_;
        try {
            // Tokens get the file and line of the use, not of the #define, so errors point at the
            // statement that needed the value. Only failures to split the text are reworded; those
            // from the expression below pass on as they are.
            inner.TokenizeLine(text, file, line);
        } catch (const ScriptError&) {
            Fail(*file, line, "cannot read the value \"" + text + "\"");
        }
        Token end;
        end.file = file;
        end.line = line;
        // ParseExpression needs a closing token to stop at, as Run's list has one. Empty text
        // leaves this token alone in the list, and the expression fails with "expected a number".
        inner.tokens_.push_back(end);
        inner.defineDepth_ = depth;
        const int64_t value = inner.ParseExpression();
        // The whole text must be one expression: "1 2" parses as 1 and is refused for the 2 left
        // over.
        if (inner.Peek().kind != TokenKind::End) Fail(*file, line, "malformed value \"" + text + "\"");
        return value;
    }

    // ---- tokens ----------------------------------------------------------
    const Token& Peek() const { return tokens_[pos_]; }
    // The reference stays good after the step, because tokens_ no longer grows once parsing has
    // begun. Several methods rely on this and read a token after moving past it. At the end token
    // the position stays put.
    const Token& Next()
    {
        const Token& token = tokens_[pos_];
        if (token.kind != TokenKind::End) ++pos_;
        return token;
    }

    bool IsPunct(const Token& token, char c) const
    {
        return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
    }

    // The token is upper-cased for the comparison, the other side is not: pass the word in
    // capitals, or it will never match.
    bool IsWord(const Token& token, std::string_view word) const
    {
        return token.kind == TokenKind::Word && Upper(token.text) == word;
    }

    bool IsBegin(const Token& token) const { return IsPunct(token, '{') || IsWord(token, "BEGIN"); }
    bool IsEnd(const Token& token) const { return IsPunct(token, '}') || IsWord(token, "END"); }

    void ExpectBegin()
    {
        if (!IsBegin(Peek())) Fail(Peek(), "expected BEGIN or {");
        Next();
    }

    void ExpectComma()
    {
        if (!IsPunct(Peek(), ',')) Fail(Peek(), "expected ','");
        Next();
    }

    // Used for trailing fields a script may leave out. Where such calls stand in a row, the fields
    // are told apart by position only, so one of them cannot be given without those before it.
    bool TakeComma()
    {
        if (!IsPunct(Peek(), ',')) return false;
        Next();
        return true;
    }

    std::string ExpectString()
    {
        if (Peek().kind != TokenKind::String) Fail(Peek(), "expected a string in quotes");
        return Next().text;
    }

    WString Wide(const Token& at, const std::string& utf8)
    {
        WString text = FromUtf8(utf8);
        // Converting back and comparing is how bad bytes are found: whatever did not survive the
        // round trip was not proper UTF-8.
        if (ToUtf8(text) != utf8) Fail(at, "text is not valid UTF-8");
        return text;
    }

    bool IsDefinedName(const Token& token, int64_t& value)
    {
        if (token.kind != TokenKind::Word) return false;
        // The script's own defines come before the built-in symbols, so a script may give a
        // built-in name another value. Statements are parsed after the last line has been read, so
        // they see the table as it stands then.
        const auto found = defines_.find(token.text);
        if (found != defines_.end()) {
            // The depth grows by one with each name followed, which is what lets EvaluateText stop
            // a circle.
            value = EvaluateText(found->second, token.file, token.line, defineDepth_ + 1);
            return true;
        }
        return FindBuiltInSymbol(token.text, value);
    }

    // ---- expressions -----------------------------------------------------
    int64_t ParseExpression()
    {
        // Each method handles one level of binding, from | as the loosest through & to + and -,
        // and then the signs. So 1 | 2 + 4 is 1 | 6, which is 7. Parsing stops without error at
        // the first token that cannot continue the expression, and the caller decides whether that
        // token is allowed.
        int64_t value = ParseAnd();
        while (IsPunct(Peek(), '|')) {
            Next();
            value |= ParseAnd();
        }
        return value;
    }

    int64_t ParseAnd()
    {
        int64_t value = ParseSum();
        while (IsPunct(Peek(), '&')) {
            Next();
            value &= ParseSum();
        }
        return value;
    }

    int64_t ParseSum()
    {
        int64_t value = ParseUnary();
        while (IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
            const bool add = IsPunct(Next(), '+');
            const int64_t right = ParseUnary();
            // Works from left to right, so 10 - 3 - 2 is 5.
            value = add ? value + right : value - right;
        }
        return value;
    }

    int64_t ParseUnary()
    {
        // Deep nesting of brackets or signs would otherwise exhaust the stack.
        struct DepthGuard {
            // Refers to the member itself, so the destructor takes the level back on every way
            // out, including a throw.
            int& depth;
            ~DepthGuard() { --depth; }
        } guard{++expressionDepth_};
        if (expressionDepth_ > kMaxExpressionDepth) Fail(Peek(), "expression nested too deeply");
        const Token& token = Next();
        if (IsPunct(token, '-')) return -ParseUnary();
        // The complement is of all 64 bits: ~1 is -2. ParseWord accepts that and stores 0xFFFE,
        // and a cast to 32 bits gives 0xFFFFFFFE.
        if (IsPunct(token, '~') || IsWord(token, "NOT")) return ~ParseUnary();
        if (IsPunct(token, '(')) {
            const int64_t value = ParseExpression();
            if (!IsPunct(Peek(), ')')) Fail(Peek(), "expected ')'");
            Next();
            return value;
        }
        if (token.kind == TokenKind::Number) return token.value;
        int64_t value = 0;
        if (IsDefinedName(token, value)) return value;
        // Kept apart from the message below so that a misspelt or undefined name is shown in the
        // error.
        if (token.kind == TokenKind::Word) Fail(token, "unknown name " + token.text);
        Fail(token, "expected a number");
    }

    // Styles add to what the statement gives by default; NOT takes bits away.
    uint32_t ParseStyle(uint32_t base)
    {
        // Terms apply from left to right. Starting from 0x50000000, "NOT 0x10000000 | 1" gives
        // 0x40000000 and then 0x40000001. The terms are read with ParseSum and ParseAnd because
        // ParseExpression would swallow the | signs and treat NOT as a plain complement to be
        // added in.
        uint32_t style = base;
        while (true) {
            if (IsWord(Peek(), "NOT")) {
                Next();
                style &= ~static_cast<uint32_t>(ParseSum());
            } else {
                style |= static_cast<uint32_t>(ParseAnd());
            }
            if (!IsPunct(Peek(), '|')) return style;
            Next();
        }
    }

    // Takes signed and unsigned 16-bit values alike: -1 is stored as 0xFFFF. The given name
    // appears only in the error text.
    uint16_t ParseWord(const char* what)
    {
        const Token at = Peek();
        const int64_t value = ParseExpression();
        if (value < -32768 || value > 0xFFFF) Fail(at, std::string(what) + " out of range");
        return static_cast<uint16_t>(value);
    }

    int16_t ParseCoordinate()
    {
        // A copy of the first token, so that a range error points at the start of the expression
        // and not at what follows it.
        const Token at = Peek();
        const int64_t value = ParseExpression();
        if (value < -32768 || value > 32767) Fail(at, "coordinate out of range");
        return static_cast<int16_t>(value);
    }

    // A resource's name: a number, a defined id, or a word or string that
    // stands for itself.
    ResourceKey ParseResourceName()
    {
        const Token& token = Peek();
        int64_t value = 0;
        // A string is taken as text even if it spells a number or a defined name: "100" in quotes
        // is a name, 100 without them is an id.
        if (token.kind == TokenKind::String) {
            Next();
            return ResourceKey::Name(Upper16(Wide(token, token.text)));
        }
        // A word with a value falls through to the expression below; only a word without one names
        // the resource. Adding a #define for such a word therefore turns a named resource into a
        // numbered one.
        if (token.kind == TokenKind::Word && !IsDefinedName(token, value)) {
            Next();
            return ResourceKey::Name(Upper16(Wide(token, token.text)));
        }
        const Token at = token;
        value = ParseExpression();
        if (value < 0 || value > 0xFFFF) Fail(at, "resource id out of range");
        return ResourceKey::Id(static_cast<uint16_t>(value));
    }

    // Touches the letters a to z only and leaves other characters as they are.
    static WString Upper16(WString text)
    {
        for (char16_t& c : text) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        }
        return text;
    }

    // Accepts the words in any order and number and drops them. It stops at the first other word
    // without an error, which is left for the caller to judge.
    void SkipMemoryOptions()
    {
        static constexpr std::string_view kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",
                                                        "MOVEABLE", "DISCARDABLE", "PURE",
                                                        "IMPURE", "SHARED", "NONSHARED"};
        while (Peek().kind == TokenKind::Word) {
            bool skipped = false;
            for (std::string_view option : kOptions) {
                if (IsWord(Peek(), option)) {
                    Next();
                    skipped = true;
                    break;
                }
            }
            if (!skipped) return;
        }
    }

    // Takes the language from language_ at the moment of the call. The data argument is worked out
    // before that, so a LANGUAGE line read inside ParseDialog or ParseData already applies to the
    // resource itself. A resource may repeat under another language but not under the same one.
    void Add(ResourceKey type, ResourceKey name, std::vector<uint8_t> data, const Token& at)
    {
        for (const BundleEntry& entry : entries_) {
            if (entry.type == type && entry.name == name && entry.language == language_) {
                Fail(at, "resource defined twice");
            }
        }
        entries_.push_back({std::move(type), std::move(name), language_, std::move(data)});
    }

    // ---- statements ------------------------------------------------------
    void ParseStatement()
    {
        const Token at = Peek();
        // These two statements have no name in front and must be tried first; ParseResourceName
        // would take their keywords for a resource name.
        if (IsWord(at, "STRINGTABLE")) {
            Next();
            ParseStringTable();
            return;
        }
        if (IsWord(at, "LANGUAGE")) {
            Next();
            language_ = ParseLanguage();
            return;
        }
        if (at.kind == TokenKind::Punct) Fail(at, "expected a resource statement");
        // A name followed by its type. The expression for a numeric name ends by itself at the
        // type's keyword, as a word cannot continue it: in "100 + 1 MENU" the id is 101.
        const ResourceKey name = ParseResourceName();
        const Token typeToken = Peek();
        if (typeToken.kind == TokenKind::End) Fail(typeToken, "expected a resource type");
        // A type given as a number or a string leaves this empty, matches none of the keywords and
        // so reaches the custom branch.
        const std::string type = typeToken.kind == TokenKind::Word ? Upper(typeToken.text) : "";
        if (type == "DIALOGEX" || type == "DIALOG") {
            Next();
            Add(ResourceKey::Id(kTypeDialog), name, ParseDialog(), at);
        } else if (type == "MENU") {
            Next();
            SkipMemoryOptions();
            Add(ResourceKey::Id(kTypeMenu), name, ParseMenu(), at);
        } else if (type == "MENUEX") {
            Next();
            SkipMemoryOptions();
            Add(ResourceKey::Id(kTypeMenu), name, ParseMenuEx(), at);
        } else if (type == "ACCELERATORS") {
            Next();
            SkipMemoryOptions();
            Add(ResourceKey::Id(kTypeAccelerator), name, ParseAccelerators(), at);
        } else if (type == "BITMAP") {
            Next();
            SkipMemoryOptions();
            Add(ResourceKey::Id(kTypeBitmap), name, ParseBitmapFile(), at);
        } else if (type == "ICON" || type == "CURSOR") {
            Next();
            SkipMemoryOptions();
            ParsePictureGroup(name, type == "CURSOR", at);
        } else if (type == "RCDATA") {
            Next();
            SkipMemoryOptions();
            Add(ResourceKey::Id(kTypeData), name, ParseData(), at);
        } else {
            // A custom type, by number or by name.
            const ResourceKey customType = ParseResourceName();
            // Numbers below 256 are kept for the system's own types. Those with a keyword above
            // get their proper layout there, while this branch writes raw data.
            if (!customType.isName && customType.id < 256) {
                Fail(typeToken, "custom resource types are numbered from 256");
            }
            SkipMemoryOptions();
            Add(customType, name, ParseData(), at);
        }
    }

    uint16_t ParseLanguage()
    {
        const uint16_t primary = ParseWord("language");
        ExpectComma();
        const uint16_t sub = ParseWord("sublanguage");
        // ParseWord lets -1 through as 0xFFFF, and this limit catches it.
        if (primary > 0x3FF || sub > 0x3F) Fail(Peek(), "language out of range");
        // The sublanguage takes the upper six bits: sublanguage 1 with language 9 gives (1 << 10)
        // | 9 = 0x0409, the value the Compiler starts with.
        return static_cast<uint16_t>((sub << 10) | primary);
    }

    // Options between a statement's head and its BEGIN.
    void SkipStatementOptions()
    {
        while (!IsBegin(Peek())) {
            const Token& token = Peek();
            if (token.kind == TokenKind::End) Fail(token, "expected BEGIN or {");
            if (IsWord(token, "LANGUAGE")) {
                Next();
                language_ = ParseLanguage();
            } else if (IsWord(token, "CHARACTERISTICS") || IsWord(token, "VERSION")) {
                Next();
                // The value is read only to get past it; nothing is stored.
                ParseExpression();
            } else {
                SkipMemoryOptions();
                // SkipMemoryOptions takes nothing when it does not know the word. Without this
                // test the loop would stay on that word for ever.
                if (!IsBegin(Peek())) Fail(Peek(), "unexpected " + Peek().text);
            }
        }
    }

    void ParseStringTable()
    {
        SkipStatementOptions();
        ExpectBegin();
        while (!IsEnd(Peek())) {
            const Token at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "STRINGTABLE without END");
            const int64_t id = ParseExpression();
            if (id < 0 || id > 0xFFFF) Fail(at, "string id out of range");
            // The comma between the id and its text may be left out.
            TakeComma();
            const Token textToken = Peek();
            const WString text = Wide(textToken, ExpectString());
            auto& table = strings_[language_];
            // Strings are kept by language and then by id, so one id may have a text in each
            // language. emplace leaves the first text in place and reports the second, which works
            // across separate STRINGTABLE statements too.
            if (!table.emplace(static_cast<uint16_t>(id), text).second) {
                Fail(at, "string " + std::to_string(id) + " defined twice");
            }
        }
        Next();
    }

    // Sixteen strings per block, each a count of UTF-16 units and the units
    // (no ending zero); the block of id n is resource n / 16 + 1.
    void EmitStringTables()
    {
        for (const auto& [language, table] : strings_) {
            std::map<uint16_t, std::vector<uint8_t>> blocks;
            std::map<uint16_t, std::array<const WString*, 16>> members;
            for (const auto& [id, text] : table) {
                // Must agree with the arithmetic in LoadStringW. Id 33 goes to block 33 / 16 + 1 =
                // 3, slot 1. A new array starts with null pointers only, which mark the slots
                // without a string; the others point into strings_, which must not change during
                // this loop.
                auto& slots = members[static_cast<uint16_t>(id / 16 + 1)];
                slots[id % 16] = &text;
            }
            for (auto& [block, slots] : members) {
                std::vector<uint8_t> data;
                for (const WString* text : slots) {
                    // An unused slot still needs its zero count, because the reader finds a string
                    // by stepping over the ones before it.
                    if (!text) {
                        Put16(data, 0);
                        continue;
                    }
                    Put16(data, static_cast<uint32_t>(text->size()));
                    for (char16_t c : *text) Put16(data, c);
                }
                // Goes into the list directly, not through Add: the language is the one the
                // strings were stored under, and duplicates were refused when they were read.
                entries_.push_back({ResourceKey::Id(kTypeString), ResourceKey::Id(block), language,
                                    std::move(data)});
            }
        }
    }

    // Writes the extended template for DIALOG and DIALOGEX alike. The controls are collected in a
    // buffer of their own, since their number stands in the header before them and the header's
    // length depends on the caption, class and font.
    std::vector<uint8_t> ParseDialog()
    {
        SkipMemoryOptions();
        const int16_t x = ParseCoordinate();
        ExpectComma();
        const int16_t y = ParseCoordinate();
        ExpectComma();
        const int16_t cx = ParseCoordinate();
        ExpectComma();
        const int16_t cy = ParseCoordinate();
        uint32_t helpId = 0;
        if (TakeComma()) helpId = static_cast<uint32_t>(ParseExpression());

        // WS_POPUP | WS_BORDER | WS_SYSMENU when the script gives no style.
        uint32_t style = 0x80880000u;
        uint32_t exStyle = 0;
        bool hasCaption = false;
        bool hasFont = false;
        WString caption;
        NameOrOrdinal menu;
        NameOrOrdinal windowClass;
        uint16_t pointSize = 0, weight = 0;
        uint8_t italic = 0, charset = 1;
        WString face;
        while (!IsBegin(Peek())) {
            const Token at = Next();
            if (at.kind == TokenKind::End) Fail(at, "dialog without BEGIN");
            const std::string word = Upper(at.text);
            if (at.kind != TokenKind::Word) Fail(at, "unexpected " + at.text);
            if (word == "CAPTION") {
                caption = Wide(Peek(), ExpectString());
                hasCaption = true;
            } else if (word == "STYLE") {
                // A STYLE line replaces the default outright; nothing of it is carried over.
                style = ParseStyle(0);
            } else if (word == "EXSTYLE") {
                exStyle = ParseStyle(0);
            } else if (word == "FONT") {
                pointSize = ParseWord("point size");
                ExpectComma();
                face = Wide(Peek(), ExpectString());
                if (TakeComma()) weight = ParseWord("weight");
                if (TakeComma()) italic = static_cast<uint8_t>(ParseWord("italic") != 0);
                if (TakeComma()) charset = static_cast<uint8_t>(ParseWord("character set"));
                hasFont = true;
            } else if (word == "MENU") {
                menu = ParseNameOrOrdinal();
            } else if (word == "CLASS") {
                windowClass = ParseNameOrOrdinal();
            } else if (word == "LANGUAGE") {
                language_ = ParseLanguage();
            } else if (word == "CHARACTERISTICS" || word == "VERSION") {
                ParseExpression();
            } else {
                Fail(at, "unknown dialog statement " + at.text);
            }
        }
        Next();
        // Added after the loop, so a STYLE line that follows CAPTION or FONT in the script cannot
        // drop these bits.
        if (hasCaption) style |= 0x00C00000u; // WS_CAPTION
        if (hasFont) style |= 0x40u;          // DS_SETFONT

        std::vector<uint8_t> items;
        uint16_t count = 0;
        while (!IsEnd(Peek())) {
            if (Peek().kind == TokenKind::End) Fail(Peek(), "dialog without END");
            // The padding is counted within items. It still holds in the finished template because
            // out is padded to four bytes just before items is appended.
            AlignTo4(items);
            ParseControl(items);
            // The count wraps to zero at the 65536th control, and a zero here means that it no
            // longer fits the header's 16-bit field.
            if (++count == 0) Fail(Peek(), "too many controls");
        }
        Next();

        std::vector<uint8_t> out;
        Put16(out, 1);      // template version
        Put16(out, 0xFFFF); // extended template
        Put32(out, helpId);
        Put32(out, exStyle);
        Put32(out, style);
        Put16(out, count);
        Put16(out, static_cast<uint16_t>(x));
        Put16(out, static_cast<uint16_t>(y));
        Put16(out, static_cast<uint16_t>(cx));
        Put16(out, static_cast<uint16_t>(cy));
        PutNameOrOrdinal(out, menu);
        PutNameOrOrdinal(out, windowClass);
        PutText(out, caption);
        // Tests the style bit, not hasFont, because a reader expects the font fields whenever the
        // bit is set. If STYLE sets it without a FONT line, zeros, the default character set and
        // an empty face are written.
        if (style & 0x40u) {
            Put16(out, pointSize);
            Put16(out, weight);
            out.push_back(italic);
            out.push_back(charset);
            PutText(out, face);
        }
        AlignTo4(out);
        out.insert(out.end(), items.begin(), items.end());
        return out;
    }

    // For a dialog's menu and class. A word without a value is kept in its own spelling, where
    // ParseControlText turns it to capitals.
    NameOrOrdinal ParseNameOrOrdinal()
    {
        NameOrOrdinal field;
        const Token& token = Peek();
        int64_t value = 0;
        if (token.kind == TokenKind::String ||
            (token.kind == TokenKind::Word && !IsDefinedName(token, value))) {
            Next();
            field.kind = NameOrOrdinal::Text;
            field.text = Wide(token, token.text);
            return field;
        }
        field.kind = NameOrOrdinal::Ordinal;
        field.ordinal = ParseWord("id");
        return field;
    }

    struct ControlKind {
        std::string_view keyword;
        // The number is what the template stores in place of a class name. ParseControl also uses
        // it to recognise a combo box.
        uint16_t classOrdinal; // 0x80 Button .. 0x85 ComboBox
        uint32_t style;        // besides WS_CHILD | WS_VISIBLE
        bool hasText;
    };

    // Expects the word in capitals. The result points into a static table, so it may be kept, and
    // null means that the word is no control statement.
    static const ControlKind* FindControlKind(const std::string& word)
    {
        static constexpr uint32_t kTabStop = 0x00010000u, kGroup = 0x00020000u,
                                  kBorder = 0x00800000u;
        static const ControlKind kinds[] = {
            {"LTEXT", 0x82, 0x0 | kGroup, true},
            {"RTEXT", 0x82, 0x2 | kGroup, true},
            {"CTEXT", 0x82, 0x1 | kGroup, true},
            {"ICON", 0x82, 0x3, true},
            {"EDITTEXT", 0x81, kBorder | kTabStop, false},
            {"PUSHBUTTON", 0x80, 0x0 | kTabStop, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | kTabStop, true},
            {"CHECKBOX", 0x80, 0x2 | kTabStop, true},
            {"AUTOCHECKBOX", 0x80, 0x3 | kTabStop, true},
            {"RADIOBUTTON", 0x80, 0x4 | kTabStop, true},
            {"AUTORADIOBUTTON", 0x80, 0x9 | kTabStop, true},
            {"STATE3", 0x80, 0x5 | kTabStop, true},
            {"AUTO3STATE", 0x80, 0x6 | kTabStop, true},
            {"GROUPBOX", 0x80, 0x7, true},
            {"COMBOBOX", 0x85, 0x1 | kTabStop, false},
            {"LISTBOX", 0x83, 0x1 | kBorder, false},
            {"SCROLLBAR", 0x84, 0x0, false},
        };
        for (const ControlKind& kind : kinds) {
            if (kind.keyword == word) return &kind;
        }
        return nullptr;
    }

    // Compares without regard to case. When it returns false the ordinal is untouched, and the
    // caller stores the class by name instead.
    static bool ClassOrdinal(const std::string& name, uint16_t& ordinal)
    {
        static const std::pair<std::string_view, uint16_t> classes[] = {
            {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82},
            {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
        for (const auto& [className, value] : classes) {
            if (Upper(name) == className) {
                ordinal = value;
                return true;
            }
        }
        return false;
    }

    NameOrOrdinal ParseControlText()
    {
        const Token& token = Peek();
        NameOrOrdinal text;
        int64_t value = 0;
        if (token.kind == TokenKind::String) {
            Next();
            text.kind = NameOrOrdinal::Text;
            text.text = Wide(token, token.text);
        } else if (token.kind == TokenKind::Word && !IsDefinedName(token, value)) {
            Next();
            text.kind = NameOrOrdinal::Text; // a picture by name
            text.text = Upper16(Wide(token, token.text));
        } else {
            // A number, or a word with a value, becomes an ordinal, which is how an icon control
            // refers to a numbered picture.
            text.kind = NameOrOrdinal::Ordinal;
            text.ordinal = ParseWord("id");
        }
        return text;
    }

    // Reads one control and appends its item; the caller has aligned the buffer. CONTROL names its
    // class and puts the style before the position, while the short forms take the class from the
    // table and allow a style after the size. Both fill the same variables, so the item is written
    // in a single place below.
    void ParseControl(std::vector<uint8_t>& out)
    {
        constexpr uint32_t kChildVisible = 0x50000000u; // WS_CHILD | WS_VISIBLE
        const Token at = Next();
        if (at.kind != TokenKind::Word) Fail(at, "expected a control statement");
        const std::string word = Upper(at.text);
        NameOrOrdinal text;
        NameOrOrdinal windowClass;
        windowClass.kind = NameOrOrdinal::Ordinal;
        uint32_t style = kChildVisible, exStyle = 0, helpId = 0;
        int64_t id = 0;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
        if (word == "CONTROL") {
            text = ParseControlText();
            ExpectComma();
            id = ParseExpression();
            ExpectComma();
            // A word is taken by its spelling here and is not looked up among the defines, so a
            // class held in a #define has to be written out.
            const Token& classToken = Peek();
            if (classToken.kind != TokenKind::String && classToken.kind != TokenKind::Word) {
                Fail(classToken, "expected a window class");
            }
            Next();
            if (!ClassOrdinal(classToken.text, windowClass.ordinal)) {
                windowClass.kind = NameOrOrdinal::Text;
                windowClass.text = Wide(classToken, classToken.text);
            }
            ExpectComma();
            style = ParseStyle(kChildVisible);
            ExpectComma();
            x = ParseCoordinate();
            ExpectComma();
            y = ParseCoordinate();
            ExpectComma();
            cx = ParseCoordinate();
            ExpectComma();
            cy = ParseCoordinate();
            if (TakeComma()) exStyle = ParseStyle(0);
            if (TakeComma()) helpId = static_cast<uint32_t>(ParseExpression());
        } else {
            const ControlKind* kind = FindControlKind(word);
            if (!kind) Fail(at, "unknown control statement " + at.text);
            windowClass.ordinal = kind->classOrdinal;
            if (kind->hasText) {
                text = ParseControlText();
                ExpectComma();
            }
            id = ParseExpression();
            ExpectComma();
            x = ParseCoordinate();
            ExpectComma();
            y = ParseCoordinate();
            // An icon takes its size from the picture unless the script gives one.
            const bool sizeOptional = kind->keyword == "ICON";
            // For ICON a missing comma ends the statement with a size of zero. Once a comma is
            // there, both width and height are required.
            if (!sizeOptional || IsPunct(Peek(), ',')) {
                ExpectComma();
                cx = ParseCoordinate();
                ExpectComma();
                cy = ParseCoordinate();
            }
            style = kChildVisible | kind->style;
            if (TakeComma()) {
                // A combo box's kind is a number in the low two bits, not a
                // flag: a kind the script names replaces the default one
                // (CBS_DROPDOWN with the default CBS_SIMPLE would make a
                // drop-down list).
                constexpr uint32_t kComboKind = 0x3;
                const bool combo = kind->classOrdinal == 0x85;
                // COMBOBOX starts at 0x50010001. With the kind 3 in the script the low bits are
                // cleared first, giving 0x50010000 and then 0x50010003; without the clearing, kind
                // 2 would turn into 3.
                style = ParseStyle(combo ? style & ~kComboKind : style);
                // The script gave styles but no kind, so the table's kind goes back in.
                if (combo && !(style & kComboKind)) style |= kind->style & kComboKind;
            }
            if (TakeComma()) exStyle = ParseStyle(0);
            if (TakeComma()) helpId = static_cast<uint32_t>(ParseExpression());
        }
        // -1 is the usual id of a control that is never addressed; it is stored as 0xFFFFFFFF. The
        // extended template keeps ids in 32 bits, hence the wide upper limit.
        if (id < -1 || id > 0xFFFFFFFFll) Fail(at, "control id out of range");
        Put32(out, helpId);
        Put32(out, exStyle);
        Put32(out, style);
        Put16(out, static_cast<uint16_t>(x));
        Put16(out, static_cast<uint16_t>(y));
        Put16(out, static_cast<uint16_t>(cx));
        Put16(out, static_cast<uint16_t>(cy));
        Put32(out, static_cast<uint32_t>(id));
        PutNameOrOrdinal(out, windowClass);
        PutNameOrOrdinal(out, text);
        Put16(out, 0); // no creation data
    }

    // ---- menus -----------------------------------------------------------
    uint16_t ParseMenuOptions()
    {
        uint16_t flags = 0;
        while (true) {
            // Commas between options may be left out. The loop ends at the first token that is no
            // option, without taking it, so it can be the next item or the END.
            TakeComma();
            const Token& token = Peek();
            if (IsWord(token, "CHECKED")) flags |= 0x0008;
            else if (IsWord(token, "GRAYED")) flags |= 0x0001;
            else if (IsWord(token, "INACTIVE")) flags |= 0x0002;
            else if (IsWord(token, "MENUBARBREAK")) flags |= 0x0020;
            else if (IsWord(token, "MENUBREAK")) flags |= 0x0040;
            else if (IsWord(token, "HELP")) flags |= 0x4000;
            else return flags;
            Next();
        }
    }

    // Items of one level; the last one carries the end flag.
    void ParseMenuItems(std::vector<uint8_t>& out, int depth)
    {
        if (depth > 16) Fail(Peek(), "menus nested too deeply");
        ExpectBegin();
        // npos stands for "no item yet", which is how an empty list is found at the end.
        size_t lastFlags = std::string::npos;
        while (!IsEnd(Peek())) {
            const Token at = Next();
            if (at.kind == TokenKind::End) Fail(at, "menu without END");
            // Noted before the item is written, because only the END shows which item was the
            // last. Each nested call has a variable of its own, so a popup that ends its list is
            // marked itself, and so is the last item inside it.
            lastFlags = out.size();
            if (IsWord(at, "MENUITEM")) {
                if (IsWord(Peek(), "SEPARATOR")) {
                    Next();
                    // A separator is an item with no flags, id 0 and an empty text: three zero
                    // words.
                    Put16(out, 0);
                    Put16(out, 0);
                    Put16(out, 0);
                    continue;
                }
                const WString text = Wide(Peek(), ExpectString());
                ExpectComma();
                const uint16_t id = ParseWord("command id");
                const uint16_t flags = ParseMenuOptions();
                Put16(out, flags);
                Put16(out, id);
                PutText(out, text);
            } else if (IsWord(at, "POPUP")) {
                const WString text = Wide(Peek(), ExpectString());
                // A popup stores no id. The flag tells a reader that text follows directly and
                // that a nested list comes after it.
                const uint16_t flags = ParseMenuOptions() | 0x0010; // MF_POPUP
                Put16(out, flags);
                PutText(out, text);
                ParseMenuItems(out, depth + 1);
            } else {
                Fail(at, "expected MENUITEM or POPUP");
            }
        }
        const Token end = Next();
        if (lastFlags == std::string::npos) Fail(end, "empty menu");
        // The flags are little-endian, so the byte at the noted position holds their low half,
        // where this bit belongs.
        out[lastFlags] |= 0x80; // MF_END
    }

    std::vector<uint8_t> ParseMenu()
    {
        std::vector<uint8_t> out;
        Put16(out, 0); // version
        Put16(out, 0); // header size
        ParseMenuItems(out, 0);
        return out;
    }

    // The extended form has full 32-bit type, state and id fields, and each item starts on a
    // four-byte boundary. Otherwise it works like ParseMenuItems, with one end mark for each
    // level.
    void ParseMenuExItems(std::vector<uint8_t>& out, int depth)
    {
        if (depth > 16) Fail(Peek(), "menus nested too deeply");
        ExpectBegin();
        size_t lastFlags = std::string::npos;
        while (!IsEnd(Peek())) {
            const Token at = Next();
            if (at.kind == TokenKind::End) Fail(at, "menu without END");
            const bool popup = IsWord(at, "POPUP");
            if (!popup && !IsWord(at, "MENUITEM")) Fail(at, "expected MENUITEM or POPUP");
            uint32_t type = 0, state = 0, id = 0, helpId = 0;
            WString text;
            if (!popup && IsWord(Peek(), "SEPARATOR")) {
                Next();
                type = 0x800; // MFT_SEPARATOR
            } else {
                text = Wide(Peek(), ExpectString());
                // The fields after the text are optional and known by position: id, type, state
                // and, for a popup, help id. "A", 5, 0, 3 sets id 5, type 0 and state 3.
                if (TakeComma()) id = static_cast<uint32_t>(ParseExpression());
                if (TakeComma()) type = static_cast<uint32_t>(ParseExpression());
                if (TakeComma()) state = static_cast<uint32_t>(ParseExpression());
                if (popup && TakeComma()) helpId = static_cast<uint32_t>(ParseExpression());
            }
            AlignTo4(out);
            Put32(out, type);
            Put32(out, state);
            Put32(out, id);
            // Here the flag word follows the three 32-bit fields, so its position is noted only
            // after they are written.
            lastFlags = out.size();
            Put16(out, popup ? 0x01 : 0x00);
            PutText(out, text);
            AlignTo4(out);
            if (popup) {
                // A popup's help id stands between its text and its first child, and the padding
                // above puts it on its boundary.
                Put32(out, helpId);
                ParseMenuExItems(out, depth + 1);
            }
        }
        const Token end = Next();
        if (lastFlags == std::string::npos) Fail(end, "empty menu");
        out[lastFlags] |= 0x80;
    }

    std::vector<uint8_t> ParseMenuEx()
    {
        std::vector<uint8_t> out;
        Put16(out, 1); // version
        Put16(out, 4); // offset of the items after this field
        Put32(out, 0); // help id
        ParseMenuExItems(out, 0);
        AlignTo4(out);
        return out;
    }

    // ---- accelerators ----------------------------------------------------
    std::vector<uint8_t> ParseAccelerators()
    {
        SkipStatementOptions();
        ExpectBegin();
        std::vector<uint8_t> out;
        while (!IsEnd(Peek())) {
            const Token at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "ACCELERATORS without END");
            // Remembers that the key came from a quoted character, since only such a key is turned
            // into a capital for VIRTKEY; a number is stored as given.
            bool fromText = false;
            uint32_t key = 0;
            if (at.kind == TokenKind::String) {
                Next();
                const WString text = Wide(at, at.text);
                if (text.size() == 2 && text[0] == u'^') {
                    // "^c" becomes C, code 0x43, and 0x43 & 0x1F is 3, the control code for
                    // Ctrl+C. The allowed range, @ to _, covers the codes 0 to 31.
                    const char16_t letter = Upper16(text.substr(1))[0];
                    if (letter < u'@' || letter > u'_') Fail(at, "control character out of range");
                    key = letter & 0x1F;
                } else if (text.size() == 1) {
                    key = text[0];
                    fromText = true;
                } else {
                    Fail(at, "an accelerator key is one character");
                }
            } else {
                const int64_t value = ParseExpression();
                if (value < 0 || value > 0xFFFF) Fail(at, "key out of range");
                key = static_cast<uint32_t>(value);
            }
            ExpectComma();
            const uint16_t id = ParseWord("command id");
            uint16_t flags = 0;
            // Each option needs its own comma. Options apply in the order written, so of ASCII and
            // VIRTKEY the later one wins.
            while (TakeComma()) {
                const Token& option = Next();
                if (IsWord(option, "VIRTKEY")) flags |= 0x01;
                else if (IsWord(option, "ASCII")) flags &= ~0x01;
                else if (IsWord(option, "NOINVERT")) flags |= 0x02;
                else if (IsWord(option, "SHIFT")) flags |= 0x04;
                else if (IsWord(option, "CONTROL")) flags |= 0x08;
                else if (IsWord(option, "ALT")) flags |= 0x10;
                else Fail(option, "unknown accelerator option " + option.text);
            }
            // A virtual key named by its letter is the upper-case letter's code.
            if ((flags & 0x01) && fromText && key >= u'a' && key <= u'z') key -= 0x20;
            // An entry is four words, eight bytes in all. The end mark below depends on this size:
            // it goes into the low flag byte, eight bytes before the end.
            Put16(out, flags);
            Put16(out, key);
            Put16(out, id);
            Put16(out, 0);
        }
        const Token end = Next();
        if (out.empty()) Fail(end, "empty accelerator table");
        out[out.size() - 8] |= 0x80; // the last entry
        return out;
    }

    // ---- files and data --------------------------------------------------
    std::string ReadNamedFile(std::string& path)
    {
        const Token at = Peek();
        const std::string name = ExpectString();
        // The path is handed back for the caller's own messages, which then show the file that was
        // really opened.
        path = FindFile(name, at);
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) Fail(at, "cannot read \"" + name + "\"");
        return bytes;
    }

    std::vector<uint8_t> ParseBitmapFile()
    {
        const Token at = Peek();
        std::string path;
        const std::string bytes = ReadNamedFile(path);
        // The resource holds the picture without its 14-byte file header.
        if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
            Fail(at, "\"" + path + "\" is not a bitmap file");
        }
        // The size test above covers the file header and the smallest picture header LoadBitmapW
        // accepts, 14 + 40 bytes. The rest of the picture is checked only when it is loaded.
        return std::vector<uint8_t>(bytes.begin() + 14, bytes.end());
    }

    // An icon or cursor file holds several pictures: each becomes a resource
    // of its own under a new number, and the group lists them.
    void ParsePictureGroup(const ResourceKey& name, bool cursor, const Token& at)
    {
        const Token fileToken = Peek();
        std::string path;
        const std::string bytes = ReadNamedFile(path);
        const std::string bad = "\"" + path + "\" is not " + (cursor ? "a cursor" : "an icon") +
                                " file";
        // The file starts with a zero word, a kind (1 for icons, 2 for cursors) and the number of
        // pictures. A cursor file under ICON is refused, and the other way round.
        if (bytes.size() < 6 || Get16(bytes, 0) != 0 || Get16(bytes, 2) != (cursor ? 2 : 1)) {
            Fail(fileToken, bad);
        }
        const size_t count = Get16(bytes, 4);
        // Checked once for the whole directory, so the reads of 16-byte entries in the loop stay
        // inside the file. 38 bytes allow (38 - 6) / 16 = 2 pictures.
        if (count == 0 || (bytes.size() - 6) / 16 < count) Fail(fileToken, bad);
        std::vector<uint8_t> group;
        Put16(group, 0);
        Put16(group, cursor ? 2 : 1);
        Put16(group, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const size_t entry = 6 + 16 * i;
            const uint8_t width = static_cast<uint8_t>(bytes[entry]);
            const uint8_t height = static_cast<uint8_t>(bytes[entry + 1]);
            const uint32_t size = Get32(bytes, entry + 8);
            const uint32_t offset = Get32(bytes, entry + 12);
            // The offset is tested first, as the subtraction would wrap for one beyond the end.
            if (offset > bytes.size() || bytes.size() - offset < size) Fail(fileToken, bad);
            const uint16_t pictureId = nextPictureId_++;
            // Icons and cursors draw on the same counter, which starts at 1. It wraps to zero as
            // 65535 is handed out, so 65534 is the last number that can be used.
            if (nextPictureId_ == 0) Fail(fileToken, "too many pictures");
            std::vector<uint8_t> picture;
            uint16_t planes = Get16(bytes, entry + 4), bitCount = Get16(bytes, entry + 6);
            if (cursor) {
                // A cursor picture starts with its hot spot, which the file
                // keeps where an icon keeps planes and bit count.
                Put16(picture, planes);
                Put16(picture, bitCount);
                planes = 1;
                bitCount = PictureBitCount(bytes, offset, size);
            }
            picture.insert(picture.end(), bytes.begin() + offset, bytes.begin() + offset + size);
            // Taken before the move below empties the vector. For a cursor it includes the four
            // bytes of the hot spot, as the group must state the size of the resource and not that
            // of the picture in the file.
            const uint32_t pictureSize = static_cast<uint32_t>(picture.size());
            Add(ResourceKey::Id(cursor ? kTypeCursor : kTypeIcon), ResourceKey::Id(pictureId),
                std::move(picture), at);
            if (cursor) {
                // One byte cannot hold 256, so the file writes it as zero. The cursor group has
                // 16-bit fields and gets the real number.
                Put16(group, width ? width : 256);
                Put16(group, 2 * (height ? height : 256)); // picture and mask
            } else {
                // An icon group keeps the byte form, so a zero for 256 is passed on unchanged.
                group.push_back(width);
                group.push_back(height);
                group.push_back(static_cast<uint8_t>(bytes[entry + 2]));
                group.push_back(0);
            }
            Put16(group, planes);
            Put16(group, bitCount);
            Put32(group, pictureSize);
            Put16(group, pictureId);
        }
        // Only the group carries the script's name; the pictures are found through the numbers
        // listed in it.
        Add(ResourceKey::Id(cursor ? kTypeGroupCursor : kTypeGroupIcon), name, std::move(group), at);
    }

    static uint16_t PictureBitCount(const std::string& bytes, size_t offset, size_t size)
    {
        // A device-independent picture header keeps its bit count at 14.
        if (size >= 16) return Get16(bytes, offset + 14);
        return 0;
    }

    std::vector<uint8_t> ParseData()
    {
        std::vector<uint8_t> out;
        // A string directly after the type names a file whose bytes are taken whole. Strings that
        // are data themselves stand inside the block.
        if (Peek().kind == TokenKind::String) {
            std::string path;
            const std::string bytes = ReadNamedFile(path);
            out.assign(bytes.begin(), bytes.end());
            return out;
        }
        SkipStatementOptions();
        ExpectBegin();
        while (!IsEnd(Peek())) {
            const Token at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "data without END");
            if (at.kind == TokenKind::String) {
                Next();
                if (at.wide) {
                    // No ending zero is added to either kind of string; a script that wants one
                    // writes \0.
                    for (char16_t c : Wide(at, at.text)) Put16(out, c);
                } else {
                    out.insert(out.end(), at.text.begin(), at.text.end());
                }
            } else {
                const bool isLong = at.kind == TokenKind::Number && at.isLong;
                const int64_t value = ParseExpression();
                if (isLong) {
                    Put32(out, static_cast<uint32_t>(value));
                } else {
                    // Negative numbers are stored in two's complement: -1 becomes 0xFFFF. A larger
                    // number needs the L suffix, which selects the four-byte form.
                    if (value < -32768 || value > 0xFFFF) Fail(at, "value out of range for a WORD");
                    Put16(out, static_cast<uint32_t>(value) & 0xFFFF);
                }
            }
            // The last item may be followed by a comma or not, since the loop tests for the end
            // again.
            if (!IsEnd(Peek())) ExpectComma();
        }
        Next();
        return out;
    }

    std::vector<std::string> searchFolders_;
    // Owns the names that Token::file points to, so it must live as long as the tokens.
    std::vector<std::unique_ptr<std::string>> fileNames_;
    // Names are stored with regard to case, unlike the script's keywords.
    std::unordered_map<std::string, std::string> defines_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // How many defines deep this Compiler's own text lies: 0 for a script, higher for those made
    // by EvaluateText.
    int defineDepth_ = 0;
    int expressionDepth_ = 0;
    // Given to each resource as it is added and to each string as it is read. It is one setting
    // for the whole script, and a LANGUAGE line changes it for what comes after.
    uint16_t language_ = kDefaultLanguage;
    uint16_t nextPictureId_ = 1;
    // Language, then string id, then text. The ordered maps make the blocks come out sorted by
    // language and number, whatever the order in the script.
    std::map<uint16_t, std::map<uint16_t, WString>> strings_;
    std::vector<BundleEntry> entries_;
};

} // namespace

// The boundary where compile errors turn into a result; exceptions of other kinds pass through.
// After an error no entries are handed back, even if earlier statements were sound. The file name
// need not exist, but its folder is the first place searched for files the script names.
CompileResult CompileScriptText(const std::string& text, const std::string& fileName,
                                const std::vector<std::string>& searchFolders)
{
    CompileResult result;
    try {
        Compiler compiler(searchFolders);
        compiler.Run(text, fileName);
        result.entries = compiler.TakeEntries();
        result.ok = true;
    } catch (const ScriptError& error) {
        result.error = error.message;
    }
    return result;
}

// Passes the path on as the file name, so that includes and pictures are looked for beside the
// script.
CompileResult CompileScriptFile(const std::string& path,
                                const std::vector<std::string>& searchFolders)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        CompileResult result;
        result.error = path + ": cannot read the script";
        return result;
    }
    return CompileScriptText(text, path, searchFolders);
}

} // namespace qvplatform::resources
