// A save killed half-way: a child process makes its change to the document
// and saves it over path; once the saved-selections stream has been written,
// before anything is committed, the child is killed with SIGKILL.
#pragma once

#include "app/document/document_save.h"
#include "app/document/document_streams.h"
#include "app/document/saved_selections.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace document_test {

inline int g_killedSaveReady = -1;

// True when the child was killed where it was meant to be.
inline bool KillSaveAfterSavedSelections(const std::u16string& path, const std::function<void()>& change)
{
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        g_killedSaveReady = ready[1];
        SetDocumentStreamHandlers(DocumentStream::SavedSelections,
                                  {[](IStorage* storage) {
                                       WriteSavedSelections(storage);
                                       const char done = 'y';
                                       if (write(g_killedSaveReady, &done, 1) != 1) _exit(1);
                                       pause();
                                       return true;
                                   },
                                   ReadSavedSelections, nullptr});
        change();
        SaveDocument(false, false, WideView(path));
        _exit(0);
    }
    close(ready[1]);
    char done = 0;
    const bool reached = read(ready[0], &done, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace document_test
