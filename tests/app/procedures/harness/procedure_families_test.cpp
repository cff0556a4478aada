// The procedure families as the started program holds them: every
// registered descriptor passes the start-up check, and every row is on the
// roads it names (its menu command, its script keyword, the re-run of its
// type).
#include <gtest/gtest.h>

#include <string>

#include "app/framework/analysis_types.h"
#include "app/framework/procedure_registry.h"
#include "app/script/script_procedures.h"
#include "app/shell/program_wiring.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

class ProcedureFamilies : public ProcedureTest {};

TEST_F(ProcedureFamilies, EveryRegisteredDescriptorPassesTheStartUpCheck)
{
    const std::vector<const ProcedureFamily*> families = ProgramProcedureFamilies();
    EXPECT_EQ(families.size(), 8u) << "one registry per family folder";
    std::string all;
    for (const std::string& fault : CheckProcedureFamilies(families.data(), static_cast<uint32_t>(families.size())))
        all += fault + "\n";
    EXPECT_EQ(all, "");
}

TEST_F(ProcedureFamilies, EveryRowIsOnTheRoadsItNames)
{
    for (const ProcedureFamily* family : ProgramProcedureFamilies()) {
        for (uint32_t i = 0; i < family->rowCount; ++i) {
            const ProcedureRegistryRow& row = family->rows[i];
            SCOPED_TRACE(row.entryName);
            if (row.commandId != 0) {
                EXPECT_EQ(FindProcedureRowByCommand(row.commandId), &row);
            }
            if (row.keyword) {
                const ScriptProcedureRow* script = FindScriptProcedureRow(WideView(std::u16string_view(row.keyword)));
                ASSERT_NE(script, nullptr);
                EXPECT_EQ(GetScriptRunEntry(script->entry), row.run);
            }
            if (row.spec) {
                uint32_t type = 0;
                ASSERT_TRUE(FindAnalysisType(row.spec->typeId, type));
                EXPECT_NE(AnalysisTypeTable[type].recall, nullptr);
            }
        }
    }
}

} // namespace
