// The SHA-256 digest in the hex form the file rows keep.
#include "store/Sha256.h"

namespace docreg {

// Wraps nettle's SHA-256 context: add feeds it any number of pieces, hexDigest closes the sum and
// spells it out, and of does both for a single text.
Sha256::Sha256() {
    sha256_init(&context_);
}

void Sha256::add(std::string_view bytes) {
    sha256_update(&context_, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

std::string Sha256::hexDigest() {
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context_, SHA256_DIGEST_SIZE, digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_SIZE);
    for (uint8_t byte : digest) {
        // High half first, so the byte 0xAF gives "af".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

std::string Sha256::of(std::string_view bytes) {
    Sha256 hash;
    hash.add(bytes);
    return hash.hexDigest();
}

} // namespace docreg
