// relais_win32: starts skarvolin.exe with its standard input and output on two
// anonymous pipes made with CreatePipe, and relays this program's own standard
// input to the engine and the engine's output back to this program's standard
// output, byte for byte.
//
// A chess interface on Windows starts the engine the same way. Under wine the
// standard input of a program started from Linux is a Linux pipe, which cannot be
// peeked; through this relay the engine sees a real Windows pipe and takes the
// PeekNamedPipe path of its console channel.
//
//   relais_win32.exe [ENGINE] [--ARGUMENT ...]   (default: skarvolin.exe beside the relay)
//
// Exit code: the engine's, or 2 when the engine cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Writes the whole run of bytes; false when the reader has gone.
bool EcrireTout(HANDLE poignee, const char* octets, DWORD nombre) {
    while (nombre > 0) {
        DWORD ecrits = 0;
        if (!WriteFile(poignee, octets, nombre, &ecrits, nullptr) || ecrits == 0) return false;
        octets += ecrits;
        nombre -= ecrits;
    }
    return true;
}

// Copies from source to destination until the source ends or the destination
// closes; true when the source ended.
bool Relayer(HANDLE source, HANDLE destination) {
    char tampon[4096];
    for (;;) {
        DWORD lus = 0;
        if (!ReadFile(source, tampon, sizeof(tampon), &lus, nullptr) || lus == 0) return true;
        if (!EcrireTout(destination, tampon, lus)) return false;
    }
}

// Reads the source to its end and forgets what it reads.
void Vidanger(HANDLE source) {
    char tampon[4096];
    DWORD lus = 0;
    while (ReadFile(source, tampon, sizeof(tampon), &lus, nullptr) && lus > 0) lus = 0;
}

std::string MoteurParDefaut() {
    char chemin[MAX_PATH] = {};
    DWORD longueur = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    std::string dossier(chemin, longueur);
    std::size_t barre = dossier.find_last_of("\\/");
    dossier = barre == std::string::npos ? std::string() : dossier.substr(0, barre + 1);
    return dossier + "skarvolin.exe";
}

}  // namespace

int main(int argc, char** argv) {
    // An optional engine path first, then the arguments handed on to the engine
    // (each one starts with a dash: "--full-uci").
    int premier = 1;
    std::string moteur = MoteurParDefaut();
    if (argc > 1 && argv[1][0] != '-') moteur = argv[premier++];
    std::string arguments;
    for (int i = premier; i < argc; ++i) arguments += std::string(" ") + argv[i];

    SECURITY_ATTRIBUTES heritable{};
    heritable.nLength = sizeof(heritable);
    heritable.bInheritHandle = TRUE;

    // Two pipes; only the engine's ends are inherited, so the engine sees the end
    // of its input when the relay closes its writing end.
    HANDLE entreeMoteur = nullptr, versMoteur = nullptr;
    HANDLE depuisMoteur = nullptr, sortieMoteur = nullptr;
    if (!CreatePipe(&entreeMoteur, &versMoteur, &heritable, 0) ||
        !CreatePipe(&depuisMoteur, &sortieMoteur, &heritable, 0)) {
        std::fprintf(stderr, "relais_win32: CreatePipe failed (%lu)\n", GetLastError());
        return 2;
    }
    SetHandleInformation(versMoteur, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(depuisMoteur, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA demarrage{};
    demarrage.cb = sizeof(demarrage);
    demarrage.dwFlags = STARTF_USESTDHANDLES;
    demarrage.hStdInput = entreeMoteur;
    demarrage.hStdOutput = sortieMoteur;
    demarrage.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    std::string ligneCommande = "\"" + moteur + "\"" + arguments;
    PROCESS_INFORMATION processus{};
    if (!CreateProcessA(moteur.c_str(), ligneCommande.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &demarrage, &processus)) {
        std::fprintf(stderr, "relais_win32: cannot start %s (%lu)\n", moteur.c_str(),
                     GetLastError());
        return 2;
    }
    CloseHandle(processus.hThread);
    CloseHandle(entreeMoteur);
    CloseHandle(sortieMoteur);

    // Input runs on its own thread: reading this program's standard input blocks.
    HANDLE notreEntree = GetStdHandle(STD_INPUT_HANDLE);
    std::thread entree([notreEntree, versMoteur] {
        Relayer(notreEntree, versMoteur);
        CloseHandle(versMoteur);
    });
    entree.detach();

    // The engine's output until it ends (the pipe breaks when the engine exits).
    // When our own reader has gone, the engine's output is still read, so that the
    // engine never waits on a full pipe and ends as it would.
    if (!Relayer(depuisMoteur, GetStdHandle(STD_OUTPUT_HANDLE))) Vidanger(depuisMoteur);

    WaitForSingleObject(processus.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(processus.hProcess, &code);
    // The input thread may still wait on our standard input: leave without it.
    ExitProcess(code);
}
