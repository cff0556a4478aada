// The question whether to trust a document whose formulas hold scripts.
// The formula machine refuses the SCRIPT{ blocks of a document read from a
// file until the user trusts it; the first refusal in a document arms one
// question, asked once no evaluation and no script is running (never from
// inside one, where a modal box would let the user change the sheet under
// it). Yes trusts that document alone and recalculates; No keeps its
// blocks refused, and that document is not asked about again.
#pragma once

// The machine's notice of a refused block, for the current sheet's
// document; the question waits for a timer tick of the message loop.
void NoteScriptBlockRefused();
// Asks the waiting question now, unless an evaluation or a script is
// running; true when the user trusted the document.
bool AskPendingScriptTrust();
// Forgets the documents asked about and the waiting question.
void InitScriptTrustModule();
