/*
 * Hashes the settings code word into libsodium's argon2 password-hash string and checks entries
 * against it; Set hashes with the chosen work factors, while Matches relies on the factors the
 * stored string carries.
 */
#include "engine/settings/CodeWord.h"

#include <sodium.h>

#include <stdexcept>

namespace quorix {

namespace {

void initSodium() {
    // sodium_init is safe to call from several threads and more than once.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

tCodeWordStrength tCodeWordStrength::Interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

tCodeWordStrength tCodeWordStrength::Minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

tCodeWord::tCodeWord(tCodeWordStrength strength) : strength_(strength) {
    initSodium();
}

bool tCodeWord::Set(std::string_view plain) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.data(), plain.size(), strength_.opsLimit, strength_.memLimit) != 0)
        return false;
    hash_ = out;
    // Wipes the stack copy of the hash string; hash_ already holds its own copy.
    sodium_memzero(out, sizeof out);
    return true;
}

bool tCodeWord::SetStored(std::string_view stored) {
    if (IsProtectedForm(stored)) {
        hash_ = std::string(stored);
        return true;
    }
    return Set(stored);
}

bool tCodeWord::Matches(std::string_view entry) const {
    // With no code word set, every entry fails, even an empty one.
    if (hash_.empty()) return false;
    return crypto_pwhash_str_verify(hash_.c_str(), entry.data(), entry.size()) == 0;
}

// Only these two prefixes count as a hash; stored text such as "1234" goes through Set as a plain
// word.
bool tCodeWord::IsProtectedForm(std::string_view stored) {
    return stored.starts_with("$argon2id$") || stored.starts_with("$argon2i$");
}

}  // namespace quorix
