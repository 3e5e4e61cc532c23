// Serivox: writes the COM database (ComDB.txt of the folder it runs in) from
// the bitmap text of its first argument. Prints one line only when the
// database access fails for a reason other than missing rights; the exit
// status is always 0, since its caller does not wait for it.
#include <cstdio>

#include "tools/serivox/ComDbFile.h"
#include "tools/serivox/ComDbText.h"

int main(int argc, char** argv) {
    using namespace quorix::serivox;
    if (argc < 2) return 0;
    try {
        SetComDbValue(kComDbFileName, ParseComDbText(argv[1]));
    } catch (const ComDbError& e) {
        std::printf("%s: %s\n", e.kind().c_str(), e.what());
    } catch (const std::exception& e) {
        std::printf("Exception: %s\n", e.what());
    }
    return 0;
}
