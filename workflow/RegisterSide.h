// A register side: which register, assignment dataset, assignment table and key column an action works on.
#pragma once

#include "dataset/Dataset.h"
#include "store/Unit3.h"

#include <string_view>

namespace docreg {

/// Every register action exists once and takes the side as a value. The datasets are named by the data
/// module's members, so one side fits any TDM.
class RegisterSide {
public:
    /// `ADOTableVhod`, `ADOTableVhodMakers`, table `VhodMakers`, key column `id_vhod`.
    static const RegisterSide& incoming();
    /// `ADOTableVihod`, `ADOTableVihodMakers`, table `VihodMakers`, key column `id_vihod`.
    static const RegisterSide& outgoing();
    /// The side RecalcIsDo's Boolean names: true the incoming register, false the outgoing one.
    static const RegisterSide& of(bool incoming);

    bool isIncoming() const { return incoming_; }
    Dataset& registerDataset(TDM& dm) const { return dm.*register_; }
    Dataset& assignmentDataset(TDM& dm) const { return dm.*assignments_; }
    std::string_view assignmentTable() const { return assignmentTable_; }
    std::string_view documentKeyColumn() const { return documentKeyColumn_; }

    bool operator==(const RegisterSide& other) const { return incoming_ == other.incoming_; }

private:
    RegisterSide(bool incoming, Dataset TDM::*registerDataset, Dataset TDM::*assignments,
                 std::string_view assignmentTable, std::string_view documentKeyColumn)
        : incoming_(incoming), register_(registerDataset), assignments_(assignments), assignmentTable_(assignmentTable),
          documentKeyColumn_(documentKeyColumn) {}

    bool incoming_;
    Dataset TDM::*register_;
    Dataset TDM::*assignments_;
    std::string_view assignmentTable_;
    std::string_view documentKeyColumn_;
};

} // namespace docreg
