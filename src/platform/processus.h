// A child process whose standard input and output are pipes held by the parent:
// how skarvolin-web runs an engine, as a chess interface does. The child's
// standard error is the parent's. The POSIX side lives in platform/posix, the
// Win32 side in platform/win32; the engine itself never uses these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/plateforme.h"

class TProcessus {
public:
    TProcessus() = default;
    TProcessus(const TProcessus&) = delete;
    TProcessus& operator=(const TProcessus&) = delete;
    // Ends the child if it still runs, then closes the pipes.
    ~TProcessus();

    // Starts the program at chemin with these arguments (the program's name is
    // not among them). False, with a message in erreur, when it cannot be started.
    // The pipes are never inherited by any other child of the parent, so each
    // child sees the end of its input when its own parent end closes; the child
    // gets no other descriptor than its standard input, output and error.
    bool Lancer(const std::string& chemin, const std::vector<std::string>& arguments,
                std::string& erreur);

    // Writes all the bytes to the child's input; false once the child's input is
    // closed (a dead child never kills the parent: no SIGPIPE).
    bool Ecrire(const std::string& octets);

    // One blocking read of the child's output: answers how many bytes (at least 1),
    // or 0 once the child has closed its output (it has ended) or the read fails.
    // Safe to call from one thread while another calls Ecrire or Terminer.
    int32_t Lire(char* tampon, int32_t taille);

    // Whether the child is still running; never blocks.
    bool EnVie();

    // Ends the child at once (SIGKILL, TerminateProcess) if it still runs and
    // collects it. A reader blocked in Lire then gets 0. The pipes stay open until
    // the destructor, so a concurrent Lire never reads a closed handle.
    void Terminer();

    // Waits at most millisecondes for the child to end by itself; true if it has.
    bool AttendreFin(int32_t millisecondes);

private:
    TPoignee entree_ = -1;         // parent's end of the child's standard input
    TPoignee sortie_ = -1;         // parent's end of the child's standard output
    std::intptr_t processus_ = 0;  // pid on POSIX, process HANDLE on Windows; 0 for none
    bool recueilli_ = true;        // true once the child has been collected (or never ran)
};

// ---- The program itself -----------------------------------------------------

// The full path of the running program's executable (/proc/self/exe,
// GetModuleFileName); empty if the system does not tell.
std::string PlateformeCheminProgramme();

// What ends the name of an executable: ".exe" on Windows, nothing on POSIX.
const char* PlateformeSuffixeProgramme();

// ---- Ending the parent ------------------------------------------------------

// Called first in main, before any thread starts: from then on the end requests
// of the user (Ctrl-C, SIGINT, SIGTERM) only wake PlateformeAttendreDemandeFin.
void PlateformePreparerDemandeFin();

// Blocks until the user asks the program to end.
void PlateformeAttendreDemandeFin();
