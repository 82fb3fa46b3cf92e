// The three assignment actions.
#include "workflow/Assignments.h"

#include "workflow/AssignmentStatement.h"
#include "workflow/DocumentChange.h"

namespace docreg {

void addAssignment(TDM& dm, const RegisterSide& side, DateSource& dates, const Recompute& recompute) {
    Dataset& documents = side.registerDataset(dm);
    // The executor list is not checked: with no executor the statement fails in the database.
    if (documents.recordCount() == 0)
        return;
    DateAnswer answer = dates.askDate(DateTime::today());
    if (!answer.accepted)
        return;
    // The date was asked for first: no desk waits on this one while its dialog is open.
    changeDocument(dm, side, [&] {
        dm.ADOQuery1.close();
        std::string document = documents.fieldByName("number").asString();
        std::string maker = dm.ADOTableMakers.fieldByName("number").asString();
        dm.ADOQuery1.setSqlText(insertAssignmentStatement(side, document, maker, answer.date));
        dm.ADOQuery1.execSql();
        Dataset& assignments = side.assignmentDataset(dm);
        assignments.close();
        assignments.open();
        recompute();
    });
}

void removeAssignment(TDM& dm, const RegisterSide& side, const Recompute& recompute) {
    Dataset& assignments = side.assignmentDataset(dm);
    if (assignments.state() != DatasetState::Browse)
        return;
    changeDocument(dm, side, [&] {
        assignments.deleteRecord();
        recompute();
    });
}

void markDone(TDM& dm, const RegisterSide& side, const Recompute& recompute) {
    Dataset& assignments = side.assignmentDataset(dm);
    if (assignments.recordCount() == 0)
        return;
    changeDocument(dm, side, [&] {
        assignments.edit();
        assignments.fieldByName("IsDO").setBoolean(true);
        assignments.post();
        recompute();
    });
}

} // namespace docreg
