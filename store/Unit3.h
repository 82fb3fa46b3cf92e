// The data module: the connection, the table datasets with their data sources, and the command query.
#pragma once

#include "dataset/DataSource.h"
#include "dataset/Dataset.h"
#include "db/Connection.h"
#include "db/WaitObserver.h"
#include "store/ChangeLog.h"
#include "store/CommandQuery.h"
#include "store/FileChanges.h"
#include "store/RowCounts.h"
#include "store/ServerRights.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// The connection component: holds the connection string, the open engine connection and the readers of the
/// database's change log and of its registers' row counts on it.
class ADOConnection {
public:
    /// Takes each connection open() makes and gives the one to use in its place, owning the one it took.
    using Wrapper = std::function<std::unique_ptr<Connection>(std::unique_ptr<Connection>)>;
    /// From now on every open() hands its connection to `wrapper` (empty: none), so that a test sees what the
    /// program asks of the database.
    static void setWrapper(Wrapper wrapper);

    void setConnectionString(std::string text) { connectionString_ = std::move(text); }
    const std::string& connectionString() const { return connectionString_; }
    /// Who hears the waits of the connections opened from now on (null: nobody); see openConnection.
    void setWaitObserver(WaitObserver* observer) { waitObserver_ = observer; }
    /// The reader that lists the tables of an old Jet file named as the database, so that another program's file is
    /// told from one to convert (see recogniseForeignJetFile; empty: none, and the file stays unread).
    void setJetReader(std::vector<std::string> command) { jetReader_ = std::move(command); }
    /// Connects; a database of another schema version than this program's is refused (see requireCurrentSchema)
    /// and left unconnected.
    void open();
    void close();
    bool connected() const { return connection_ != nullptr; }
    Connection* connection() const { return connection_.get(); }
    /// Null while not connected.
    ChangeLog* changeLog() const { return changeLog_.get(); }
    /// Null while not connected.
    RowCounts* rowCounts() const { return rowCounts_.get(); }

private:
    std::string connectionString_;
    WaitObserver* waitObserver_ = nullptr;
    std::vector<std::string> jetReader_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<ChangeLog> changeLog_;
    std::unique_ptr<RowCounts> rowCounts_;
};

class TDM {
public:
    /// Builds the components, the registers reading `pageRows` rows a page; nothing connects until
    /// DataModuleCreate.
    explicit TDM(size_t pageRows = PageCache::kDefaultPageRows);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    /// Reads options.ini in the working directory, connects and opens the table datasets in order. A failure
    /// ends it at the failing step, leaves what was opened open, and reaches the caller as a DatabaseError.
    void DataModuleCreate();

    /// Close and reopen the posted register, so a new document shows its number and the filter applies.
    void ADOTableVhodAfterPost(Dataset& dataSet);
    void ADOTableVihodAfterPost(Dataset& dataSet);

    /// Brings the open datasets up to date in place with what other desks changed (see Dataset::mergeChanges),
    /// the reference lists first, and has the rows whose lookups read a changed dataset shown again. Returns false
    /// when a dataset had to wait, whole or for the row being edited; a later call takes it up.
    bool mergeOthersChanges();
    /// After the connection to the server was lost and made again (its reconnections() moved since the last call):
    /// opens again the datasets that a reopen cut short by the loss left closed, and merges what other desks changed
    /// meanwhile into the others, a row being edited kept as typed. Returns whether the connection had been made
    /// again; false, doing nothing, otherwise.
    bool catchUpAfterReconnection();
    /// Where every dataset tells how a long read goes (null: nowhere).
    void setReadProgress(ReadProgress* progress);

    /// The data source of that name, or null.
    DataSource* findDataSource(std::string_view name);
    /// The table datasets in their opening order: the nine of the registers and their lists, the card's two lists
    /// among them before the registers that look into them.
    std::vector<Dataset*> tableDatasets();
    /// What the user's role on the server allows, read by DataModuleCreate (on a file: everything); the data
    /// sources limit their controls to it.
    const DeskRights& rights() const { return rights_; }

    ADOConnection ADOConnection1;

    // In opening order: each after the datasets its lookups read and after its master, which it holds.
    Dataset ADOTableNosit{"ADOTableNosit"};
    Dataset ADOTableTypeDoc{"ADOTableTypeDoc"};
    Dataset ADOTableSource{"ADOTableSource"};
    Dataset ADOTablePlace{"ADOTablePlace"};
    Dataset ADOTableMakers{"ADOTableMakers"};
    Dataset ADOTableAccessMark{"ADOTableAccessMark"};
    Dataset ADOTableNomenclature{"ADOTableNomenclature"};
    Dataset ADOTableVhod{"ADOTableVhod"};
    Dataset ADOTableVihod{"ADOTableVihod"};
    Dataset ADOTableVhodMakers{"ADOTableVhodMakers"};
    Dataset ADOTableVihodMakers{"ADOTableVihodMakers"};

    DataSource DataSourceNosit{"DataSourceNosit", ADOTableNosit};
    DataSource DataSourceTypeDoc{"DataSourceTypeDoc", ADOTableTypeDoc};
    DataSource DataSourceSource{"DataSourceSource", ADOTableSource};
    DataSource DataSourcePlace{"DataSourcePlace", ADOTablePlace};
    DataSource DataSourceMakers{"DataSourceMakers", ADOTableMakers};
    DataSource DataSourceAccessMark{"DataSourceAccessMark", ADOTableAccessMark};
    DataSource DataSourceNomenclature{"DataSourceNomenclature", ADOTableNomenclature};
    DataSource DataSourceVhod{"DataSourceVhod", ADOTableVhod};
    DataSource DataSourceVihod{"DataSourceVihod", ADOTableVihod};
    DataSource DataSourceVhodMakers{"DataSourceVhodMakers", ADOTableVhodMakers};
    DataSource DataSourceVihodMakers{"DataSourceVihodMakers", ADOTableVihodMakers};

    CommandQuery ADOQuery1{"ADOQuery1"};
    /// Which documents' files changed, on the connection's change log from DataModuleCreate on; read when the
    /// live refresh sees the database change.
    FileChanges fileChanges;

private:
    void connectComponents();
    /// The dataset of the schema's `table`; an error when there is none.
    Dataset& tableDataset(std::string_view table);
    /// A reference list's entry that a register or an assignment uses (through a lookup) is not deleted.
    void guardReferenceLists();
    /// Limits the data sources' controls to what `rights` allow.
    void limitToRights(const DeskRights& rights);

    DeskRights rights_;
    int64_t reconnectionsSeen_ = 0;
};

/// The one data module of the running program; set by the start-up sequence.
extern TDM* DM;

/// The path of the configuration file: the working directory followed by "options.ini".
std::string optionsFilePath();
/// The connection string options.ini names, or the default one.
std::string readConnectionString();
/// Whether options.ini asks for other desks' changes to show without a reopen: `LiveRefresh=1` in section
/// Options. Off when the file or the key is absent, and for any other value.
bool readLiveRefresh();

} // namespace docreg
