// SHA-256 of a stream of bytes given piece by piece, on nettle.
#pragma once

#include <nettle/sha2.h>

#include <string>
#include <string_view>

namespace docreg {

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    /// The digest of everything added, in lower-case hex; the hash starts over afterwards.
    std::string hexDigest();

    /// The digest of `bytes` alone.
    static std::string of(std::string_view bytes);

private:
    sha256_ctx context_;
};

} // namespace docreg
