// Why the store refused a file: the kind and its data; the windows and the tool make the words a user reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace docreg {

enum class FileRefusalKind {
    AlreadyAttached, ///< the document holds a file of the same content already; name() is that file's name
    TooLarge,        ///< the file is larger than limit() bytes
    NoDocument,      ///< the document is not (or no longer) in its register
    NoFile,          ///< the file is not (or no longer) stored
    Damaged,         ///< the content read back differs from its checksum or size
    BadName,         ///< an empty name
    DocumentBusy,    ///< another desk is saving the document at this moment; trying again later will do
};

class FileRefusal : public std::runtime_error {
public:
    FileRefusal(FileRefusalKind kind, const std::string& message, std::string name = {}, int64_t limit = 0)
        : std::runtime_error(message), kind_(kind), name_(std::move(name)), limit_(limit) {}

    FileRefusalKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int64_t limit() const { return limit_; }

private:
    FileRefusalKind kind_;
    std::string name_;
    int64_t limit_;
};

} // namespace docreg
