/*
 * Records for each open document whether its scripts are trusted, and remembers which document
 * belongs to the worksheet. Ids come from a counter and lead to records in a map; an id without a
 * record, kNoDocument included, reads as untrusted. The sheet's document is opened on first
 * request, and a cell's document is asked for through a replaceable service whose default answers
 * with the sheet's.
 */
#include "app/formula/document_trust.h"

#include <map>
#include <new>

#include "app/base/service_record.h"

namespace {

struct DocumentRecord {
    bool scriptsTrusted = false;
};

// Ids count up and are never given twice, so a closed document's id stays
// untrusted.
DocumentId gLastId = kNoDocument;
std::map<DocumentId, DocumentRecord>& Records()
{
    static std::map<DocumentId, DocumentRecord> records;
    return records;
}
DocumentId gSheetDocument = kNoDocument;
bool gSheetDocumentMade = false;

DocumentId TheSheetDocument(int32_t, int32_t) { return SheetDocument(); }
void CompleteTrust(DocumentTrustServices& services)
{
    if (!services.GetCellDocument) services.GetCellDocument = TheSheetDocument;
}
constinit ServiceRecord<DocumentTrustServices> gTrustRecord({TheSheetDocument}, CompleteTrust);

} // namespace

DocumentId OpenDocumentRecord(DocumentOrigin origin)
{
    if (gLastId == UINT32_MAX) return kNoDocument;
    try {
        // The counter moves before the insertion, so when that runs out of memory the number is
        // skipped, not reused.
        const DocumentId id = ++gLastId;
        Records()[id].scriptsTrusted = origin == DocumentOrigin::MadeHere;
        return id;
    } catch (const std::bad_alloc&) {
        return kNoDocument;
    }
}

void CloseDocumentRecord(DocumentId document)
{
    Records().erase(document);
    // gSheetDocumentMade stays as it is, so once it is true SheetDocument returns kNoDocument here
    // instead of opening a new trusted record.
    if (document == gSheetDocument) gSheetDocument = kNoDocument;
}

void SetDocumentTrusted(DocumentId document, bool trusted)
{
    const auto found = Records().find(document);
    if (found != Records().end()) found->second.scriptsTrusted = trusted;
}

bool IsDocumentTrusted(DocumentId document)
{
    const auto found = Records().find(document);
    return found != Records().end() && found->second.scriptsTrusted;
}

DocumentId SheetDocument()
{
    // The worksheet starts with a new document of its own.
    if (!gSheetDocumentMade) {
        gSheetDocumentMade = true;
        gSheetDocument = OpenDocumentRecord(DocumentOrigin::MadeHere);
    }
    return gSheetDocument;
}

void SetSheetDocument(DocumentId document)
{
    gSheetDocumentMade = true;
    gSheetDocument = document;
}

DocumentId ReplaceSheetDocument(DocumentOrigin origin)
{
    const DocumentId earlier = SheetDocument();
    // If no record can be opened, made is kNoDocument; the earlier one is closed all the same and
    // the sheet ends up untrusted.
    const DocumentId made = OpenDocumentRecord(origin);
    CloseDocumentRecord(earlier);
    SetSheetDocument(made);
    return made;
}

void SetDocumentTrustServices(const DocumentTrustServices& services) { gTrustRecord.Set(services); }

bool IsDocumentTrustServicesFilled() { return gTrustRecord.IsFilled(); }

DocumentId CellDocument(int32_t column, int32_t row) { return gTrustRecord.Get().GetCellDocument(column, row); }
