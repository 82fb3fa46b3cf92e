// A command object: holds one statement text and executes it on a connection.
#pragma once

#include <string>

namespace docreg {

class Connection;

/// The statement is written in the Jet dialect (double-quoted text literals) and executed as written.
class CommandQuery {
public:
    explicit CommandQuery(std::string name) : name_(std::move(name)) {}

    void setConnection(Connection* connection) { connection_ = connection; }
    const std::string& name() const { return name_; }

    /// The query holds no open result between statements, so closing it before a new text leaves nothing to free.
    void close() {}
    void setSqlText(std::string text) { sql_ = std::move(text); }
    const std::string& sqlText() const { return sql_; }
    /// Runs a statement that returns no rows; returns the number of rows it changed.
    long long execSql();

private:
    std::string name_;
    std::string sql_;
    Connection* connection_ = nullptr;
};

} // namespace docreg
