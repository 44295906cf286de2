// libFuzzer target of the full-UCI mode's threaded search: the same session and
// checks as fuzz-uci-complet (session_uci.h), with Threads between 2 and 4. The
// first byte of an input chooses the threads, set before its first line; every
// "setoption name Threads value N" of the input has its number brought into 2..4,
// so that the helpers are made and ended between searches, and a line that ends
// a search (setoption among them) comes while the helpers still run.
//
// Nothing waits: the lines come as fast as they are read, so a "stop", an
// "isready" or an option arrives at whatever point the search has reached. The
// depth cap of three iterations keeps every search short; "go infinite" and a
// ponder search without their "stop" end with the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session_uci.h"

namespace {

std::vector<std::string_view> Lignes;  // the lines of the current input
std::string Reecrite;                  // a Threads line with its number brought into 2..4

// Threads 2..4 from a number's digits (their sum modulo 3 is the number's).
char FilsDuNombre(std::string_view chiffres) {
    int32_t somme = 0;
    for (char c : chiffres) somme += c - '0';
    return static_cast<char>('2' + somme % 3);
}

// The line, or the same with its Threads value in 2..4 when it sets Threads to a number.
std::string_view AvecFilsBornes(std::string_view ligne) {
    std::string minuscules(ligne);
    for (char& c : minuscules) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const size_t fils = minuscules.find("threads");
    if (minuscules.find("setoption") == std::string::npos || fils == std::string::npos)
        return ligne;
    const size_t valeur = minuscules.find(" value ", fils);
    if (valeur == std::string::npos) return ligne;
    size_t debut = valeur + 7;
    while (debut < ligne.size() && (ligne[debut] == ' ' || ligne[debut] == '\t')) ++debut;
    size_t fin = debut;
    while (fin < ligne.size() && ligne[fin] >= '0' && ligne[fin] <= '9') ++fin;
    if (fin == debut || (fin < ligne.size() && ligne[fin] != ' ' && ligne[fin] != '\t'))
        return ligne;
    Reecrite.assign(ligne.substr(0, debut));
    Reecrite.push_back(FilsDuNombre(ligne.substr(debut, fin - debut)));
    Reecrite.append(ligne.substr(fin));
    return Reecrite;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_uci::Initialiser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille) {
    if (taille == 0) return 0;
    fuzz_uci::DebuterEntree();
    std::string fils = "setoption name Threads value ";
    fils.push_back(static_cast<char>('2' + octets[0] % 3));
    bool suite = fuzz_uci::Repondre(fils);
    fuzz_uci::Decouper(std::string_view(reinterpret_cast<const char*>(octets) + 1, taille - 1),
                       Lignes);
    for (size_t i = 0; suite && i < Lignes.size(); ++i) {
        if (Lignes[i].empty()) continue;
        suite = fuzz_uci::Repondre(AvecFilsBornes(Lignes[i]));
    }
    fuzz_uci::TerminerEntree(suite);
    return 0;
}
