// Writing a stored file out chunk by chunk.
#include "store/FileExport.h"

#include <fstream>
#include <stdexcept>

namespace docreg {

// Streams the stored chunks into a partial file and gives it the target's name only after the
// reading and the closing have both succeeded.
void writeFileOut(DocumentFiles& files, int64_t id, const std::filesystem::path& target) {
    std::filesystem::path partial = target;
    partial += ".partial";
    auto cannotWrite = [&] { return std::runtime_error("Cannot write " + partial.string()); };
    try {
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            if (!out)
                throw cannotWrite();
            files.read(id, [&](std::string_view bytes) {
                if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
                    throw cannotWrite();
            });
            // Closing flushes what is still buffered, so a full disk may show only here; hence the
            // second test.
            out.close();
            if (!out)
                throw cannotWrite();
        }
        std::filesystem::rename(partial, target);
    } catch (...) {
        // The non-throwing overload keeps a failed removal from replacing the original error.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

} // namespace docreg
