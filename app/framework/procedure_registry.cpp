/*
 * Keeps the list of connected procedure families and finds the table row that serves a menu
 * command or a follow-up link. The lookups take the first match in order of connection and do not
 * notice clashes. Those are found by separate checks, which compare the rows pairwise and return
 * sentences, an empty list when nothing was found. Connecting a family tests nothing, so
 * CheckAddedProcedureFamily has to be called beforehand. The list holds addresses, so a family and
 * its rows must live as long as they are connected.
 */
#include "app/framework/procedure_registry.h"

#include <cstring>

#include "app/framework/recall_registry.h"

namespace {

std::vector<const ProcedureFamily*> g_connected;

// Folds only the letters a to z, so "Roc" equals "ROC" but accented letters must match exactly.
bool SameKeyword(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
        // Tested before the end of text, so a zero seen below is the end of both: "TEST" and
        // "TEST2" already differ here.
        if (x != y) return false;
        if (x == 0) return true;
    }
}

std::string Narrow(const char16_t* text)
{
    std::string out;
    // Each UTF-16 unit outside ASCII becomes one question mark; a null text gives an empty string.
    for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string Claimant(const ProcedureFamily& family, const ProcedureRegistryRow& row)
{
    return std::string(row.entryName ? row.entryName : "an unnamed entry") + " (" + family.name + ")";
}

// A row does not know its family, which the fault messages need.
struct Claim
{
    const ProcedureFamily* family;
    const ProcedureRegistryRow* row;
};

const RecallRegistrarEntry* FindRegistrar(const char* name)
{
    // The comparison is exact, including upper and lower case.
    for (const RecallRegistrarEntry& entry : RecallRegistrars)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

std::vector<std::string> Check(const std::vector<const ProcedureFamily*>& families)
{
    std::vector<std::string> faults;
    std::vector<Claim> rows;
    // Flattening the families first lets one pair loop find clashes within a family as well as
    // between two.
    for (const ProcedureFamily* family : families)
        for (uint32_t i = 0; i < family->rowCount; ++i) rows.push_back({family, &family->rows[i]});
    std::vector<const ProcedureSpec*> specs;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcedureRegistryRow& row = *rows[i].row;
        const std::string who = Claimant(*rows[i].family, row);
        // A row with neither a command nor a keyword, such as one reached only by a link, may lack
        // a run entry.
        if (!row.run && (row.commandId != 0 || row.keyword)) faults.push_back(who + " has no run entry");
        if (row.spec) {
            // Rows may share a descriptor; it is checked once, under the name of the first row
            // that has it.
            bool seen = false;
            for (const ProcedureSpec* spec : specs) seen = seen || spec == row.spec;
            if (!seen) {
                specs.push_back(row.spec);
                for (std::string& fault : CheckProcedureSpec(*row.spec, who.c_str())) faults.push_back(fault);
            }
        }
        if (row.registrarName && !FindRegistrar(row.registrarName))
            faults.push_back(who + " names the registrar " + row.registrarName + ", which the recall table has not");
        if (row.registrarName && !row.registrar)
            faults.push_back(who + " names the registrar " + row.registrarName + " without its routine");
        // Looking only at earlier rows visits each pair once. Three rows with the same command
        // still give three faults, one for each pair.
        for (size_t j = 0; j < i; ++j) {
            const ProcedureRegistryRow& other = *rows[j].row;
            const std::string both = Claimant(*rows[j].family, other) + " and " + who;
            // Command 0 means none and may occur in many rows.
            if (row.commandId != 0 && row.commandId == other.commandId)
                faults.push_back(both + " are both registered for menu command " + std::to_string(row.commandId));
            if (row.linkCommandId != 0 && row.linkCommandId == other.linkCommandId)
                faults.push_back(both + " both open the follow-up link of command " +
                                 std::to_string(row.linkCommandId));
            if (row.keyword && other.keyword && SameKeyword(row.keyword, other.keyword))
                faults.push_back(both + " are both registered for the script keyword " + Narrow(row.keyword));
            // Sharing a registrar is allowed as long as both rows give the same routine.
            if (row.registrarName && other.registrarName && std::strcmp(row.registrarName, other.registrarName) == 0 &&
                row.registrar != other.registrar)
                faults.push_back(both + " file different routines as the registrar " + row.registrarName);
            // Several rows may use one descriptor, but two descriptors must not claim the same
            // type.
            if (row.spec && other.spec && row.spec != other.spec && row.spec->typeId == other.spec->typeId)
                faults.push_back(both + " are both registered for analysis type " + std::to_string(row.spec->typeId));
        }
    }
    return faults;
}

} // namespace

std::vector<std::string> CheckProcedureFamilies(const ProcedureFamily* const* families, uint32_t count)
{
    return Check(std::vector<const ProcedureFamily*>(families, families + count));
}

std::vector<std::string> CheckAddedProcedureFamily(const ProcedureFamily& family)
{
    // Works on a copy, so the connected list is unchanged. A family that is already connected
    // would be reported as clashing with itself.
    std::vector<const ProcedureFamily*> families = g_connected;
    families.push_back(&family);
    return Check(families);
}

void AddConnectedProcedureFamily(const ProcedureFamily& family) { g_connected.push_back(&family); }

void RemoveConnectedProcedureFamily(const ProcedureFamily& family)
{
    // Removes every entry with this address; a family that is not connected changes nothing.
    std::erase(g_connected, &family);
}

void ClearConnectedProcedureFamilies() { g_connected.clear(); }

const ProcedureRegistryRow* FindProcedureRowByCommand(uint32_t commandId)
{
    // Without this test 0 would match the first row that has no menu command.
    if (commandId == 0) return nullptr;
    for (const ProcedureFamily* family : g_connected)
        for (uint32_t i = 0; i < family->rowCount; ++i)
            if (family->rows[i].commandId == commandId) return &family->rows[i];
    return nullptr;
}

const ProcedureRegistryRow* FindProcedureRowByLink(uint32_t linkCommandId)
{
    if (linkCommandId == 0) return nullptr;
    // A row with the right command but no runFromLink is passed over and the search goes on, so a
    // later row can still serve the link.
    for (const ProcedureFamily* family : g_connected)
        for (uint32_t i = 0; i < family->rowCount; ++i)
            if (family->rows[i].linkCommandId == linkCommandId && family->rows[i].runFromLink)
                return &family->rows[i];
    return nullptr;
}
