// libFuzzer target of the full-UCI mode: arbitrary bytes, cut into lines the way
// the console channel cuts them, answered by RepondreUci on one session that lives
// for the whole run. The lines after a "go" come while its search runs in its own
// thread (stop, isready, ponderhit, quit, a line that needs the search ended), and
// the end of the input is the end of input, which quits. An empty line during a
// search stands for a moment in which nothing comes.
//
// Searches stay short: the depth limit caps every "go" at three iterations, so
// "go infinite" or a ponder search without its "stop" ends at the input's end.
// Hash sizes above 64 MiB are not sent: the process must stay within its memory.
//
// The session and the checks on every line it writes: session_uci.h.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>
#include <vector>

#include "front/uci_complet.h"
#include "session_uci.h"

namespace {

std::vector<std::string_view> Lignes;  // the lines of the current input

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_uci::Initialiser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille) {
    fuzz_uci::Decouper(std::string_view(reinterpret_cast<const char*>(octets), taille), Lignes);
    fuzz_uci::DebuterEntree();
    bool suite = true;
    for (size_t i = 0; suite && i < Lignes.size(); ++i) {
        if (Lignes[i].empty() && RechercheEnCours(fuzz_uci::SessionFuzz())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        suite = fuzz_uci::Repondre(Lignes[i]);
    }
    fuzz_uci::TerminerEntree(suite);
    return 0;
}
