// The data module's components, their field lists, lookups and master links, and its creation handler.
#include "store/Unit3.h"

#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "store/EntryInUse.h"
#include "store/IniFile.h"
#include "store/Schema.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace docreg {

TDM* DM = nullptr;

void ADOConnection::open() {
    close();
    connection_ = openConnection(connectionString_);
    changeLog_ = std::make_unique<ChangeLog>(*connection_);
    rowCounts_ = std::make_unique<RowCounts>(*connection_);
}

void ADOConnection::close() {
    rowCounts_.reset();
    changeLog_.reset();
    connection_.reset();
}

namespace {

using K = FieldKind;

FieldDef nameLookup(std::string name, std::string keyField, Dataset& dataset, int size) {
    return FieldDef::lookupField(std::move(name), K::Text, size, {std::move(keyField), &dataset, "number", "name"});
}

/// The fields both registers share, up to and including the four name lookups.
std::vector<FieldDef> registerFields(TDM& dm) {
    return {
        FieldDef::column("number", K::Counter),
        FieldDef::column("date_control", K::DateTime),
        FieldDef::column("date_priem", K::DateTime),
        FieldDef::column("id_type_1", K::Integer),
        FieldDef::column("id_type", K::Integer),
        FieldDef::column("id_source", K::Integer),
        FieldDef::column("id_palce", K::Integer),
        FieldDef::column("tema", K::Text, 50),
        FieldDef::column("descr", K::Memo),
        nameLookup("TypeNosit", "id_type_1", dm.ADOTableNosit, 20),
        nameLookup("TypeDocum", "id_type", dm.ADOTableTypeDoc, 20),
        nameLookup("Source", "id_source", dm.ADOTableSource, 40),
        nameLookup("Place", "id_palce", dm.ADOTablePlace, 20),
    };
}

/// A register's done mark: only RecalcIsDo sets it, from the assignments it has just read under the document's lock.
FieldDef recomputedDoneMark() {
    FieldDef flag = FieldDef::column("IsDo", K::Boolean);
    flag.recomputed = true;
    return flag;
}

/// The column of a table that names the document its rows belong to: a register's own number, an assignment's
/// document.
std::string documentColumn(const std::string& table) {
    for (const TableDef& def : documentSchema())
        if (def.name == table && !def.ownerColumn.empty())
            return def.ownerColumn;
    return "number";
}

/// The column a table's rows are found by: the first of its schema.
std::string keyColumn(const std::string& table) {
    for (const TableDef& def : documentSchema())
        if (def.name == table)
            return def.columns.front().name;
    throw DatabaseError("The table " + table + " is not in the document schema.");
}

FieldDef makersLookup(TDM& dm) {
    return FieldDef::lookupField("MakersFIO", K::Text, 20, {"id_makers", &dm.ADOTableMakers, "number", "FIO"});
}

} // namespace

TDM::TDM(size_t pageRows) {
    connectComponents();
    for (Dataset* dataset : tableDatasets())
        dataset->setPageRows(pageRows);
}

TDM::~TDM() {
    // Details first: closing a master makes its details finish their edits, which must not happen at exit.
    std::vector<Dataset*> datasets = tableDatasets();
    for (auto it = datasets.rbegin(); it != datasets.rend(); ++it)
        (*it)->close();
    // No dataset is left listening to another while the members go, whatever their order.
    for (Dataset* dataset : datasets)
        dataset->setMasterLink(nullptr, {}, {});
    ADOConnection1.close();
}

void TDM::connectComponents() {
    const char* tables[] = {"nosit", "type_doc", "source",     "place",      "makers",
                            "vhod",  "vihod",    "VhodMakers", "VihodMakers"};
    std::vector<Dataset*> datasets = tableDatasets();
    for (size_t i = 0; i < datasets.size(); ++i) {
        std::string table = tables[i];
        datasets[i]->setTableName(table);
        datasets[i]->setKeyField(keyColumn(table));
        datasets[i]->setColumnSpelling([table](std::string_view column) { return schemaSpelling(table, column); });
    }

    std::vector<FieldDef> vhod = registerFields(*this);
    vhod.push_back(FieldDef::column("on_vihod", K::Text, 50));
    vhod.push_back(recomputedDoneMark());
    ADOTableVhod.setFields(std::move(vhod));

    std::vector<FieldDef> vihod = registerFields(*this);
    vihod.push_back(FieldDef::column("id_vhod", K::Integer));
    vihod.push_back(
        FieldDef::lookupField("Number2_isx", K::Integer, 0, {"id_vhod", &ADOTableVhod, "number", "number"}));
    vihod.push_back(recomputedDoneMark());
    ADOTableVihod.setFields(std::move(vihod));

    ADOTableVhodMakers.setFields({FieldDef::column("number", K::Counter), FieldDef::column("id_vhod", K::Integer),
                                  FieldDef::column("id_makers", K::Integer), FieldDef::column("date2", K::DateTime),
                                  FieldDef::column("IsDo", K::Boolean), makersLookup(*this)});
    ADOTableVihodMakers.setFields({FieldDef::column("number", K::Counter), FieldDef::column("id_makers", K::Integer),
                                   FieldDef::column("date2", K::DateTime), FieldDef::column("IsDo", K::Boolean),
                                   makersLookup(*this), FieldDef::column("id_vihod", K::Integer)});

    ADOTableVhodMakers.setMasterLink(&DataSourceVhod, "number", "id_vhod");
    ADOTableVihodMakers.setMasterLink(&DataSourceVihod, "number", "id_vihod");

    // A register may hold a million documents: what every row is needed for is its number and its done mark
    // (the not-done filter), the rest is read a page at a time as it is shown.
    for (Dataset* reg : {&ADOTableVhod, &ADOTableVihod})
        reg->setPagedReading({"IsDo"});

    ADOTableVhod.afterPost = [this](Dataset& dataSet) { ADOTableVhodAfterPost(dataSet); };
    ADOTableVihod.afterPost = [this](Dataset& dataSet) { ADOTableVihodAfterPost(dataSet); };

    labelFields();
    guardReferenceLists();
}

void TDM::labelFields() {
    // As the windows title their columns; a key field as the lookup that shows it.
    std::map<std::string, std::string> documents = {
        {"number", "Номер"},
        {"date_control", "Дата контроля"},
        {"date_priem", "Дата"},
        {"tema", "Тема"},
        {"descr", "Содержание"},
        {"id_type_1", "Носитель"},
        {"TypeNosit", "Носитель"},
        {"id_type", "Тип документа"},
        {"TypeDocum", "Тип документа"},
        {"id_source", "Отправитель"},
        {"Source", "Отправитель"},
        {"id_palce", "Местонахождение"},
        {"Place", "Местонахождение"},
        {"IsDo", "Выполнено"},
        {"on_vihod", "На исходящее"},
        {"id_vhod", "На входящее"},
        {"Number2_isx", "На входящее"},
    };
    ADOTableVhod.setFieldLabels(documents);
    ADOTableVihod.setFieldLabels(documents);
    std::map<std::string, std::string> assignments = {
        {"id_makers", "ФИО исполнителя"}, {"MakersFIO", "ФИО исполнителя"}, {"date2", "Дата"}, {"IsDo", "Выполнено"}};
    ADOTableVhodMakers.setFieldLabels(assignments);
    ADOTableVihodMakers.setFieldLabels(assignments);
    ADOTableNosit.setFieldLabels({{"name", "Название типа носителя"}});
    ADOTableTypeDoc.setFieldLabels({{"name", "Название типа документа"}});
    ADOTableSource.setFieldLabels({{"name", "Имя отправителя"}});
    ADOTablePlace.setFieldLabels({{"name", "Местонахождение оригинала документа"}});
    ADOTableMakers.setFieldLabels({{"FIO", "ФИО исполнителя"}});
}

void TDM::guardReferenceLists() {
    Dataset* users[] = {&ADOTableVhod, &ADOTableVihod, &ADOTableVhodMakers, &ADOTableVihodMakers};
    for (Dataset* list : {&ADOTableNosit, &ADOTableTypeDoc, &ADOTableSource, &ADOTablePlace, &ADOTableMakers}) {
        std::vector<RowUse> uses;
        std::string nameField;
        for (Dataset* user : users) {
            for (int i = 0; i < user->fieldCount(); ++i) {
                const FieldDef& def = user->fieldDef(i);
                if (!def.isLookup || def.lookup.dataset != list)
                    continue;
                uses.push_back({user->tableName(), def.lookup.keyField, documentColumn(user->tableName())});
                nameField = def.lookup.resultField;
            }
        }
        list->setRowUses(std::move(uses), [nameField](Dataset& entries, int64_t documents) {
            auto field = entries.findField(nameField);
            Value name = field ? entries.shownValue(entries.currentIndex(), *field) : Value();
            return entryInUseMessage(name.isText() ? name.asText() : std::string(), documents);
        });
    }
}

void TDM::setReadProgress(ReadProgress* progress) {
    for (Dataset* dataset : tableDatasets())
        dataset->setReadProgress(progress);
}

std::vector<Dataset*> TDM::tableDatasets() {
    return {&ADOTableNosit, &ADOTableTypeDoc, &ADOTableSource,     &ADOTablePlace,      &ADOTableMakers,
            &ADOTableVhod,  &ADOTableVihod,   &ADOTableVhodMakers, &ADOTableVihodMakers};
}

DataSource* TDM::findDataSource(std::string_view name) {
    DataSource* sources[] = {&DataSourceNosit, &DataSourceTypeDoc,    &DataSourceSource,
                             &DataSourcePlace, &DataSourceMakers,     &DataSourceVhod,
                             &DataSourceVihod, &DataSourceVhodMakers, &DataSourceVihodMakers};
    for (DataSource* source : sources)
        if (source->name() == name)
            return source;
    return nullptr;
}

std::string optionsFilePath() {
    return (std::filesystem::current_path() / "options.ini").string();
}

std::string readConnectionString() {
    return readIniString(optionsFilePath(), "Options", "ConnectionString").value_or(defaultConnectionString());
}

bool readLiveRefresh() {
    return readIniString(optionsFilePath(), "Options", "LiveRefresh").value_or("") == "1";
}

void TDM::DataModuleCreate() {
    ADOConnection1.close();
    ADOConnection1.setConnectionString(readConnectionString());
    ADOConnection1.open();
    for (Dataset* dataset : tableDatasets()) {
        dataset->setConnection(ADOConnection1.connection());
        dataset->setChangeFeed(ADOConnection1.changeLog());
        dataset->setRowCountSource(ADOConnection1.rowCounts());
    }
    ADOQuery1.setConnection(ADOConnection1.connection());
    for (Dataset* dataset : tableDatasets())
        dataset->open();
}

bool TDM::mergeOthersChanges() {
    bool complete = true;
    std::vector<const Dataset*> changed;
    for (Dataset* dataset : tableDatasets()) {
        if (!dataset->active())
            continue;
        MergeOutcome outcome = dataset->mergeChanges();
        complete = complete && outcome != MergeOutcome::Deferred && !dataset->hasDeferredChanges();
        if (outcome == MergeOutcome::Changed)
            changed.push_back(dataset);
        // Opening order puts every looked-up dataset before the datasets that look into it.
        for (int field = 0; field < dataset->fieldCount(); ++field) {
            const Dataset* lookedUp = dataset->fieldDef(field).lookup.dataset;
            if (dataset->fieldDef(field).isLookup &&
                std::find(changed.begin(), changed.end(), lookedUp) != changed.end()) {
                dataset->announceValuesChanged();
                break;
            }
        }
    }
    return complete;
}

void TDM::ADOTableVhodAfterPost(Dataset& dataSet) {
    dataSet.close();
    dataSet.open();
}

void TDM::ADOTableVihodAfterPost(Dataset& dataSet) {
    dataSet.close();
    dataSet.open();
}

} // namespace docreg
