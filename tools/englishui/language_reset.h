// The language reset: after one question, the user's interface and report
// languages go back to English (language 0), which the program reads at
// its next start.
#pragma once

namespace setup {

// The whole run; the exit code, 0 whatever the answer.
int RestoreEnglishLanguage();

} // namespace setup
