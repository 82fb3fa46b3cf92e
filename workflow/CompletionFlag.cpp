// Recomputing and saving a document's completion flag.
#include "workflow/CompletionFlag.h"

#include "db/DatabaseError.h"

namespace docreg {

void RecalcIsDo(TDM& dm, const RegisterSide& side) {
    Dataset& assignments = side.assignmentDataset(dm);
    Dataset& documents = side.registerDataset(dm);

    // Read again inside the action's transaction, under the document's lock: what another desk did to this
    // document's assignments counts as well, not only what this desk's list showed.
    assignments.close();
    assignments.open();
    assignments.first();
    const int count = assignments.recordCount();
    bool allDone = true;
    // Every row is read, also after the first open one.
    for (int row = 0; row < count; ++row) {
        if (!assignments.fieldByName("IsDO").asBoolean())
            allDone = false;
        assignments.next();
    }
    assignments.first();

    // Taken before the post: the after-post refresh reopens the register on its first row.
    Bookmark document = documents.bookmark();
    documents.edit();
    documents.fieldByName("IsDO").setBoolean(allDone);
    documents.post();

    try {
        if (documents.bookmarkValid(document))
            documents.gotoBookmark(document);
    } catch (const DatabaseError&) {
        // The flag is saved already; failing to get back to the document only leaves the register on its
        // first row, which is no reason to report the action as failed.
    }
}

} // namespace docreg
