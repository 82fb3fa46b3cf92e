// The data module's components, their fields from the tables' descriptions, master links, and its creation handler.
#include "store/Unit3.h"

#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/JetFile.h"
#include "store/ForeignJetFile.h"
#include "store/IniFile.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"
#include "store/TableDataset.h"

#include <algorithm>
#include <filesystem>

namespace docreg {

TDM* DM = nullptr;

namespace {

/// The window waits while an old file's tables are listed, so a reader that hangs on a damaged file is stopped sooner
/// than the tool's.
constexpr JetReaderLimits kJetReaderLimits{.silence = std::chrono::seconds(5)};

// The wrapper is one function-local static shared by every ADOConnection, made on first use. It
// comes back by reference, so setWrapper() replaces it in place, and an empty function means
// open() uses the plain connection.
ADOConnection::Wrapper& connectionWrapper() {
    static ADOConnection::Wrapper wrapper;
    return wrapper;
}

} // namespace

void ADOConnection::setWrapper(Wrapper wrapper) {
    connectionWrapper() = std::move(wrapper);
}

// The new connection stays in a local variable until the schema check has passed. As close() runs
// first, an attempt that fails at connecting or at the check leaves the component unconnected, not
// on its former database.
void ADOConnection::open() {
    close();
    std::unique_ptr<Connection> connection;
    try {
        connection = openConnection(connectionString_, SessionLimits::interactive(), waitObserver_);
    } catch (const DatabaseError& e) {
        // Only a failure to connect passes through the two recognisers. The schema check stands
        // outside the try, so its error reaches the caller unchanged.
        throw recogniseForeignJetFile(recogniseJetFile(e), jetReader_, kJetReaderLimits);
    }
    requireCurrentSchema(*connection, connectionString_);
    // The wrapper takes over before the change log and the row counts are made, so both are built
    // on the wrapped connection.
    connection_ = connectionWrapper() ? connectionWrapper()(std::move(connection)) : std::move(connection);
    changeLog_ = ChangeLog::forEngine(*connection_);
    rowCounts_ = std::make_unique<RowCounts>(*connection_);
}

// The readers were built on *connection_, so they go before it. Calling this while nothing is open
// does nothing.
void ADOConnection::close() {
    rowCounts_.reset();
    changeLog_.reset();
    connection_.reset();
}

namespace {

/// The column of a table that names the document its rows belong to: a register's own number, an assignment's
/// document.
std::string documentColumn(const std::string& table) {
    for (const TableDef& def : documentSchema())
        if (def.name == table && !def.ownerColumn.empty())
            return def.ownerColumn;
    // A table the schema gives no owner column, or does not list, falls back to "number".
    return "number";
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

// All table names are set first, because describing a dataset reads its own name and finds other
// datasets by theirs; a table no dataset bears makes tableDataset() throw.
void TDM::connectComponents() {
    ADOTableNosit.setTableName("nosit");
    ADOTableTypeDoc.setTableName("type_doc");
    ADOTableSource.setTableName("source");
    ADOTablePlace.setTableName("place");
    ADOTableMakers.setTableName("makers");
    ADOTableAccessMark.setTableName("access_mark");
    ADOTableNomenclature.setTableName("nomenclature");
    ADOTableVhod.setTableName("vhod");
    ADOTableVihod.setTableName("vihod");
    ADOTableVhodMakers.setTableName("VhodMakers");
    ADOTableVihodMakers.setTableName("VihodMakers");

    for (Dataset* dataset : tableDatasets())
        describeDataset(*dataset, tableOfSchema(dataset->tableName()),
                        [this](std::string_view table) -> Dataset& { return tableDataset(table); });

    // The assignments' id_vhod is tied to the register's number: with document 12 current, the
    // detail holds the rows whose id_vhod is 12.
    ADOTableVhodMakers.setMasterLink(&DataSourceVhod, "number", "id_vhod");
    ADOTableVihodMakers.setMasterLink(&DataSourceVihod, "number", "id_vihod");

    ADOTableVhod.afterPost = [this](Dataset& dataSet) { ADOTableVhodAfterPost(dataSet); };
    ADOTableVihod.afterPost = [this](Dataset& dataSet) { ADOTableVihodAfterPost(dataSet); };

    // Last, because it reads the lookup fields that describeDataset() has just defined.
    guardReferenceLists();
}

// Turns the lookups around: for each reference list it walks the fields of the registers and
// assignments, and gathers those that look into that list. A new dataset with lookups must join
// `users`, or its rows will not count as uses.
void TDM::guardReferenceLists() {
    Dataset* users[] = {&ADOTableVhod, &ADOTableVihod, &ADOTableVhodMakers, &ADOTableVihodMakers};
    for (Dataset* list : {&ADOTableNosit, &ADOTableTypeDoc, &ADOTableSource, &ADOTablePlace, &ADOTableMakers,
                          &ADOTableAccessMark, &ADOTableNomenclature}) {
        std::vector<RowUse> uses;
        std::string nameField;
        for (Dataset* user : users) {
            for (int i = 0; i < user->fieldCount(); ++i) {
                const FieldDef& def = user->fieldDef(i);
                if (!def.isLookup || def.lookup.dataset != list)
                    continue;
                uses.push_back({user->tableName(), def.lookup.keyField, documentColumn(user->tableName())});
                // One name field is kept per list, so with several lookups the last one found
                // decides; it stays empty when nothing looks into the list.
                nameField = def.lookup.resultField;
            }
        }
        list->setRowUses(std::move(uses), nameField);
    }
}

void TDM::setReadProgress(ReadProgress* progress) {
    for (Dataset* dataset : tableDatasets())
        dataset->setReadProgress(progress);
}

// The order is relied on beyond opening: the destructor walks it backwards to close details before
// masters, and mergeOthersChanges() needs lists ahead of the datasets that look into them.
std::vector<Dataset*> TDM::tableDatasets() {
    return {&ADOTableNosit,  &ADOTableTypeDoc,    &ADOTableSource,       &ADOTablePlace,
            &ADOTableMakers, &ADOTableAccessMark, &ADOTableNomenclature, &ADOTableVhod,
            &ADOTableVihod,  &ADOTableVhodMakers, &ADOTableVihodMakers};
}

Dataset& TDM::tableDataset(std::string_view table) {
    for (Dataset* dataset : tableDatasets())
        if (dataset->tableName() == table)
            return *dataset;
    throw DatabaseError("The data module has no dataset of table " + std::string(table));
}

DataSource* TDM::findDataSource(std::string_view name) {
    DataSource* sources[] = {&DataSourceNosit,  &DataSourceTypeDoc,    &DataSourceSource,       &DataSourcePlace,
                             &DataSourceMakers, &DataSourceAccessMark, &DataSourceNomenclature, &DataSourceVhod,
                             &DataSourceVihod,  &DataSourceVhodMakers, &DataSourceVihodMakers};
    for (DataSource* source : sources)
        if (source->name() == name)
            return source;
    return nullptr;
}

// The working directory is asked for at each call, so changing it while the program runs changes
// which file is read.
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
    // The follower lets go of the change log before close() destroys it.
    fileChanges.follow(nullptr);
    ADOConnection1.close();
    ADOConnection1.setConnectionString(readConnectionString());
    ADOConnection1.open();
    // The remembered count belonged to the previous connection and means nothing for the new one.
    reconnectionsSeen_ = 0;
    // Every dataset gets the new pointers before any is opened, since those of an earlier
    // connection died with it.
    for (Dataset* dataset : tableDatasets()) {
        dataset->setConnection(ADOConnection1.connection());
        dataset->setChangeFeed(ADOConnection1.changeLog());
        dataset->setRowCountSource(ADOConnection1.rowCounts());
    }
    ADOQuery1.setConnection(ADOConnection1.connection());
    fileChanges.follow(ADOConnection1.changeLog());
    // The rights are applied before the datasets open, so the controls are already limited when
    // rows appear.
    limitToRights(readRights(*ADOConnection1.connection()));
    for (Dataset* dataset : tableDatasets())
        dataset->open();
}

// The registers and assignments are all or nothing, while the lists have a middle level. With
// changeDocuments and addReferences set but not changeReferences, documents change freely and
// lists take only new rows, with the clerk's text as the reason.
void TDM::limitToRights(const DeskRights& rights) {
    rights_ = rights;
    using Changes = DataSource::Changes;
    const std::string reader = "Ваша роль на сервере — «Читатель»: документы и справочники можно смотреть, но не "
                               "изменять.";
    const std::string clerk = "Ваша роль на сервере — «Регистратор»: в справочник можно добавлять записи, но не "
                              "переименовывать и не удалять их.";
    for (DataSource* source : {&DataSourceVhod, &DataSourceVihod, &DataSourceVhodMakers, &DataSourceVihodMakers})
        source->limitChanges(rights.changeDocuments ? Changes::All : Changes::None,
                             rights.changeDocuments ? "" : reader);
    for (DataSource* source :
         {&DataSourceNosit, &DataSourceTypeDoc, &DataSourceSource, &DataSourcePlace, &DataSourceMakers}) {
        // The wider right is tested first, so it prevails when both are set.
        if (rights.changeReferences)
            source->limitChanges(Changes::All, "");
        else if (rights.addReferences)
            source->limitChanges(Changes::NewRowsOnly, clerk);
        else
            source->limitChanges(Changes::None, reader);
    }
}

bool TDM::mergeOthersChanges() {
    bool complete = true;
    std::vector<const Dataset*> changed;
    for (Dataset* dataset : tableDatasets()) {
        // A closed dataset is passed over and does not make the result false.
        if (!dataset->active())
            continue;
        MergeOutcome outcome = dataset->mergeChanges();
        // The merge has already run on the line before, so one deferred dataset does not keep the
        // later ones from merging.
        complete = complete && outcome != MergeOutcome::Deferred && !dataset->hasDeferredChanges();
        if (outcome == MergeOutcome::Changed)
            changed.push_back(dataset);
        // Opening order puts every looked-up dataset before the datasets that look into it.
        for (int field = 0; field < dataset->fieldCount(); ++field) {
            const Dataset* lookedUp = dataset->fieldDef(field).lookup.dataset;
            if (dataset->fieldDef(field).isLookup &&
                std::find(changed.begin(), changed.end(), lookedUp) != changed.end()) {
                // One announcement covers the whole dataset, however many of its lookups read
                // changed lists. If only makers changed, a dataset looking into it is announced
                // though its own rows are the same.
                dataset->announceValuesChanged();
                break;
            }
        }
    }
    return complete;
}

bool TDM::catchUpAfterReconnection() {
    Connection* connection = ADOConnection1.connection();
    // The counts are compared, not the losses handled one by one: if 0 was seen and the connection
    // now reports 2, a single catch-up serves both.
    if (!connection || connection->reconnections() == reconnectionsSeen_)
        return false;
    // Opening order: a master before its details, a looked-up list before the datasets that look into it.
    for (Dataset* dataset : tableDatasets())
        if (!dataset->active())
            dataset->open();
    // The result is not used: a dataset that had to wait is left to a later mergeOthersChanges(),
    // and the catch-up still counts as done.
    mergeOthersChanges();
    // Only once all is read again: a catch-up that failed is tried again after the next action.
    reconnectionsSeen_ = connection->reconnections();
    return true;
}

// If the connection is lost between the two calls, the register stays closed until
// catchUpAfterReconnection() opens it.
void TDM::ADOTableVhodAfterPost(Dataset& dataSet) {
    dataSet.close();
    dataSet.open();
}

void TDM::ADOTableVihodAfterPost(Dataset& dataSet) {
    dataSet.close();
    dataSet.open();
}

} // namespace docreg
