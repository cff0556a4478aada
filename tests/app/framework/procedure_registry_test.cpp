// The check of the procedure families' registries: what it refuses names
// both rows that claim one command, keyword, type or registrar, and what
// several rows of one module may share is not a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/framework/procedure_registry.h"

namespace {

// Builds small procedure families by hand and reads the fault texts that CheckProcedureFamilies
// returns for them. Row fills a registry row from the columns a test varies, MakeProcedureFamily
// gathers rows under a family name, and Faults joins the returned texts, so an empty string means
// the registry was accepted. The descriptors and routines are stubs that only have to exist and be
// told apart.
struct Record {
    int32_t n;
};
bool Compute(Record&) { return true; }
void Write(Record&) {}
void Name(const Record&, WideSpan) {}
void Run(bool, int32_t) {}
// These two do the same nothing but have different addresses, which is what lets one registrar
// name be filed with two routines.
void Registrar() {}
void OtherRegistrar() {}

// Each type number makes one constant object, so rows that name the same number point to the same
// descriptor. OtherSpecOfType with that number gives a second object with an equal type, which
// counts as a rival claim.
template <uint32_t Type>
constexpr ProcedureSpec SpecOfType =
    ProcedureSpecOf<Record>().Type(Type).Report(1, 2, 3).Computes<Compute>().Writes<Write>().Names<Name>();

// Another descriptor of the same type: another module claiming it.
template <uint32_t Type>
constexpr ProcedureSpec OtherSpecOfType =
    ProcedureSpecOf<Record>().Type(Type).Report(4, 5, 6).Computes<Compute>().Writes<Write>().Names<Name>();

// The columns no test varies are fixed here, and the run entry is set for every row. A test that
// needs a row without one has to clear it afterwards.
constexpr ProcedureRegistryRow Row(const char* entry, uint32_t command, const char16_t* keyword, const char* registrar,
                                   void (*registrarRoutine)(), const ProcedureSpec* spec)
{
    return {entry, command, 0, keyword, registrar, registrarRoutine, Run, 0, nullptr, spec};
}

// The pointers lead into the caller's vector, which stays unchanged and alive until the check
// returns. Each fault ends with a line break, so several can be read apart in a failure message.
std::string Faults(const std::vector<ProcedureFamily>& families)
{
    std::vector<const ProcedureFamily*> pointers;
    for (const ProcedureFamily& family : families) pointers.push_back(&family);
    std::string all;
    for (const std::string& fault :
         CheckProcedureFamilies(pointers.data(), static_cast<uint32_t>(pointers.size())))
        all += fault + "\n";
    return all;
}

TEST(ProcedureRegistry, OneModuleMayFileSeveralCommandsUnderOneRegistrarAndSpec)
{
    // The first two rows share the registrar's name and routine but differ in command, keyword and
    // type, which is allowed.
    const ProcedureRegistryRow rows[] = {
        Row("RunA", 1001, u"A-TEST", "RegisterTwoSampleTests", Registrar, &SpecOfType<305>),
        Row("RunA (paired)", 1002, u"PAIRED-A-TEST", "RegisterTwoSampleTests", Registrar, &SpecOfType<310>),
        // A descriptor reached another way: no command, no keyword, no run.
        {"RunB", 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &SpecOfType<25>},
    };
    // A family without any rows goes in as well and must cause no fault.
    EXPECT_EQ(Faults({MakeProcedureFamily("one", rows), EmptyProcedureFamily("none")}), "");
}

TEST(ProcedureRegistry, ARegistrationClaimedTwiceNamesBothClaimants)
{
    const ProcedureRegistryRow first[] = {
        Row("RunFirst", 1001, u"FIRST", "RegisterCorrelation", Registrar, &SpecOfType<160>),
    };
    // Each second row collides with the first in one respect only and uses fresh values elsewhere,
    // so the expected words can come from no other clash.
    const struct {
        const char* what;
        ProcedureRegistryRow row;
        const char* words;
    } cases[] = {
        {"a menu command", Row("RunSecond", 1001, u"SECOND", nullptr, nullptr, &SpecOfType<170>),
         "are both registered for menu command 1001"},
        {"a keyword, in other case", Row("RunSecond", 1002, u"first", nullptr, nullptr, &SpecOfType<170>),
         "are both registered for the script keyword"},
        {"a type", Row("RunSecond", 1002, u"SECOND", nullptr, nullptr, &OtherSpecOfType<160>),
         "are both registered for analysis type 160"},
        {"a registrar with another routine",
         Row("RunSecond", 1002, u"SECOND", "RegisterCorrelation", OtherRegistrar, &SpecOfType<170>),
         "file different routines as the registrar RegisterCorrelation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcedureRegistryRow second[] = {c.row};
        const std::string faults = Faults({MakeProcedureFamily("one family", first),
                                           MakeProcedureFamily("another family", second)});
        EXPECT_NE(faults.find(c.words), std::string::npos) << faults;
        // The claimants are named in the order of their families, each with its family in
        // brackets, so that both places can be found.
        EXPECT_NE(faults.find("RunFirst (one family) and RunSecond (another family)"), std::string::npos) << faults;
    }
}

TEST(ProcedureRegistry, ARowWithAFaultOfItsOwnIsRefused)
{
    // The shared descriptor is constant, so a copy is changed. The row keeps a pointer to this
    // local, which must live until Faults returns.
    ProcedureSpec noType = SpecOfType<160>;
    noType.typeId = 0;
    ProcedureRegistryRow noRun = Row("RunNoEntry", 1003, u"NOENTRY", nullptr, nullptr, &SpecOfType<180>);
    noRun.run = nullptr;
    // All four faults sit in one family, which also shows that the check goes on after the first
    // fault and reports the others.
    const ProcedureRegistryRow rows[] = {
        Row("RunUnknownRegistrar", 1001, nullptr, "RegisterNothingOfThatName", Registrar, &SpecOfType<160>),
        Row("RunNoRoutine", 1002, nullptr, "RegisterRankCorrelation", nullptr, &SpecOfType<170>),
        Row("RunNoType", 1004, nullptr, nullptr, nullptr, &noType),
        noRun,
    };
    const std::string faults = Faults({MakeProcedureFamily("faulty", rows)});
    EXPECT_NE(faults.find("RunUnknownRegistrar (faulty) names the registrar RegisterNothingOfThatName, which the "
                          "recall table has not"),
              std::string::npos)
        << faults;
    EXPECT_NE(faults.find("RunNoRoutine (faulty) names the registrar RegisterRankCorrelation without its routine"),
              std::string::npos)
        << faults;
    EXPECT_NE(faults.find("RunNoType (faulty): no analysis type"), std::string::npos) << faults;
    EXPECT_NE(faults.find("RunNoEntry (faulty) has no run entry"), std::string::npos) << faults;
}

} // namespace
