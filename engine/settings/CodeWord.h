#pragma once

// The user's code word of the settings lock. Only a comparison is ever
// needed, so the program keeps and stores a salted, slow hash (argon2id in
// the password-hash string form) and never the word itself. A stored value
// that is not such a hash was written by an older program as plain text: it
// is taken as the code word and hashed at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorix {

// Work factors of the hash. Interactive() is what the program uses; tests
// may choose Minimum() to stay fast under the sanitizers (the stored form
// carries its own factors, so either verifies the same way).
struct tCodeWordStrength {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;

    static tCodeWordStrength Interactive();
    static tCodeWordStrength Minimum();
};

class tCodeWord {
  public:
    explicit tCodeWord(tCodeWordStrength strength = tCodeWordStrength::Interactive());

    // A new code word chosen by the operator (or a default): hashed now.
    // False (nothing changed) when hashing failed for lack of memory.
    bool Set(std::string_view plain);
    // A value read from the program INI: a stored hash is kept as it is;
    // anything else is an older plain value and is hashed. An empty value
    // is an empty code word.
    bool SetStored(std::string_view stored);
    // The form written to the program INI.
    const std::string& Stored() const { return hash_; }
    bool IsSet() const { return !hash_.empty(); }

    // The entry equals the code word (exact, case included).
    bool Matches(std::string_view entry) const;

    static bool IsProtectedForm(std::string_view stored);

  private:
    tCodeWordStrength strength_;
    std::string hash_;
};

}  // namespace quorix
