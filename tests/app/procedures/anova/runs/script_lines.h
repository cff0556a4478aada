// The script lines of the family's runs over a list of variables: the
// names as COVARIATE1.. (an empty name leaving its slot unassigned) and more
// parameters after them.
#pragma once

#include <string>
#include <vector>

#include "tests/app/procedures/harness/procedure_harness.h"

namespace anova_runs {

inline std::vector<procedure_harness::Parameter> Variables(const std::vector<std::u16string>& names)
{
    std::vector<procedure_harness::Parameter> line;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty())
            line.push_back({u"COVARIATE" + procedure_harness::FromUtf8(std::to_string(i + 1)), names[i]});
    return line;
}

inline std::vector<procedure_harness::Parameter> With(std::vector<procedure_harness::Parameter> base,
                                                      const std::vector<procedure_harness::Parameter>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

} // namespace anova_runs
